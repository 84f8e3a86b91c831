// Unicode White_Space in UTF-8 text: tags, FEN fields and names are trimmed by it.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavrik {

// Byte length of the White_Space character starting at s[i] (i < s.size()), or 0.
size_t white_space_len(std::string_view s, size_t i);

// Whether a code point is White_Space.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// `s` without White_Space at either end.
std::string_view trim_white_space(std::string_view s);

}  // namespace tavrik
