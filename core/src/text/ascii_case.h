// ASCII-only case folding, for file endings and archive member kinds.
#pragma once

#include <string>
#include <string_view>

namespace tavrik {

inline std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace tavrik
