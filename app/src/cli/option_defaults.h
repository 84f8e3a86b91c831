// Numeric option defaults as the texts the definition carries: each rendered once per
// process, on first use, and reused by every later build of the definition.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace tavrik {

// Decimal text of value ("-50"; a double as its shortest round-trip text, "0.02").
template <typename T>
std::string render_option_default(T value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

template <auto Value>
const std::string& init_option_default() {
  static const std::string text = render_option_default(Value);
  return text;
}

// A double default written as Num / Den: clang takes no floating-point template argument.
// The quotient is correctly rounded, so 2 / 100 is the same double as the literal 0.02.
template <int64_t Num, int64_t Den>
const std::string& init_option_default_ratio() {
  static const std::string text = render_option_default(static_cast<double>(Num) / Den);
  return text;
}

}  // namespace tavrik
