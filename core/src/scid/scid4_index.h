// The SCID 4 index (.si4): a 182-byte header, then one 47-byte big-endian entry per game.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scid/scid_index_entry.h"

namespace tavrik {

inline constexpr uint64_t kSi4HeaderBytes = 182;
inline constexpr uint64_t kSi4EntryBytes = 47;

// Every whole entry of the file; a short file has none, a partial last entry is ignored.
std::vector<ScidIndexEntry> read_si4(std::span<const uint8_t> file);

// One entry from its 47 bytes.
ScidIndexEntry decode_si4_entry(const uint8_t* entry);

}  // namespace tavrik
