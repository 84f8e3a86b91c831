// Finding a byte in short stretches of PGN text: gaps between braces and tokens are mostly a
// few bytes long, where eight bytes at a time in registers beat a library call; longer
// stretches go to memchr.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tavrik {

static_assert(std::endian::native == std::endian::little, "find_byte reads words little-endian");

// The first c in [p, end), or nullptr.
inline const char* find_byte(const char* p, const char* end, char c) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  const uint64_t pattern = kOnes * static_cast<unsigned char>(c);
  const char* const swar_end = end - p > 64 ? p + 64 : end;
  while (swar_end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    const uint64_t x = w ^ pattern;
    // The lowest flagged byte is the first match (borrows only flag bytes above a match).
    const uint64_t found = (x - kOnes) & ~x & kHighs;
    if (found != 0) return p + (std::countr_zero(found) >> 3);
    p += 8;
  }
  if (swar_end == end) {
    for (; p < end; ++p)
      if (*p == c) return p;
    return nullptr;
  }
  return static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)));
}

// The last c in [p, end), or nullptr.
inline const char* find_last_byte(const char* p, const char* end, char c) {
#if defined(__GLIBC__)
  return static_cast<const char*>(::memrchr(p, c, static_cast<size_t>(end - p)));
#else
  while (end > p) {
    if (*--end == c) return end;
  }
  return nullptr;
#endif
}

}  // namespace tavrik
