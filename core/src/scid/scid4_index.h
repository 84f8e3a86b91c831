// The SCID 4 index (.si4): a 182-byte header, then one 47-byte big-endian entry per game.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scid/scid_index_entry.h"

namespace tavrik {

inline constexpr uint64_t kSi4HeaderBytes = 182;
inline constexpr uint64_t kSi4EntryBytes = 47;

// Whole entries in an index of `index_length` bytes: a short file has none, a partial last
// entry does not count. The import and the quick count both take it.
uint64_t si4_entry_count(uint64_t index_length);

// Every whole entry of the file (si4_entry_count of them).
std::vector<ScidIndexEntry> read_si4(std::span<const uint8_t> file);

// One entry from its 47 bytes.
ScidIndexEntry decode_si4_entry(const uint8_t* entry);

}  // namespace tavrik
