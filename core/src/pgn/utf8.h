// UTF-8 validity checks over raw PGN bytes (the hot path is pure ASCII, checked a word at a time).
#pragma once

#include <cstddef>
#include <string_view>

namespace tavrik {

// Length of the longest prefix of `bytes` that is valid UTF-8 (whole characters only).
size_t valid_utf8_prefix(std::string_view bytes);

inline bool is_ascii(std::string_view bytes) {
  unsigned char any = 0;
  for (char c : bytes) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

inline bool is_valid_utf8(std::string_view bytes) {
  // Short texts (tokens, names) are nearly always ASCII.
  if (bytes.size() <= 16 && is_ascii(bytes)) return true;
  return valid_utf8_prefix(bytes) == bytes.size();
}

}  // namespace tavrik
