// UTF-8 validity checks over raw bytes (the hot path is pure ASCII, checked a word at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tavrik {

// Length of the longest prefix of `bytes` that is valid UTF-8 (whole characters only).
size_t valid_utf8_prefix(std::string_view bytes);

// `bytes` as UTF-8 text, each maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

inline bool is_ascii(std::string_view bytes) {
  const char* p = bytes.data();
  const size_t n = bytes.size();
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  if (n >= 8) {
    // Whole words, the last one overlapping the one before.
    uint64_t any = 0, w;
    for (size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&w, p + i, 8);
      any |= w;
    }
    std::memcpy(&w, p + n - 8, 8);
    return ((any | w) & kHighs) == 0;
  }
  if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    return ((a | b) & 0x80808080u) == 0;
  }
  unsigned any = 0;
  for (size_t i = 0; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
  return any < 0x80;
}

inline bool is_valid_utf8(std::string_view bytes) {
  // Short texts (tokens, names) are nearly always ASCII.
  if (bytes.size() <= 16 && is_ascii(bytes)) return true;
  return valid_utf8_prefix(bytes) == bytes.size();
}

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void append_utf8(char32_t cp, std::string& out);

// The character starting at bytes[i] (i < size), advancing i past it. A byte that starts
// no valid character is read as the code point of its own value, one byte long.
char32_t next_utf8_char(std::string_view bytes, size_t& i);

// Bytes of the invalid sequence that starts `bytes` (which is not valid UTF-8 there): the
// longest start of a well-formed character, at least one byte.
size_t invalid_utf8_sequence_len(std::string_view bytes);

}  // namespace tavrik
