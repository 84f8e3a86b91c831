// Numeric option defaults as the texts the definition carries: each rendered once per
// process, on first use, and reused by every later build of the definition.
#pragma once

#include <charconv>
#include <string>

namespace tavrik {

// Decimal text of Value ("-50"; a double as its shortest round-trip text, "0.02").
template <auto Value>
std::string render_option_default() {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, r.ptr);
}

template <auto Value>
const std::string& init_option_default() {
  static const std::string text = render_option_default<Value>();
  return text;
}

}  // namespace tavrik
