// The most bytes one input record may take: a line, a game, a decoded frame. Readers that
// meet a larger one refuse it rather than grow without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrik {

inline constexpr size_t kMaxRecordBytes = size_t{1} << 30;

// Variations may nest this deep in any reader; deeper input fails its game (every level
// costs the reader a saved position, so without a bound memory grows with the input).
inline constexpr size_t kMaxVariationDepth = 10000;

// "1 GiB", "64 KiB" or "1000 bytes": a record bound as messages name it.
inline std::string describe_byte_bound(uint64_t bytes) {
  if (bytes != 0 && bytes % (uint64_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes != 0 && bytes % (uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes != 0 && bytes % (uint64_t{1} << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace tavrik
