// The SCID 5 index (.si5): no header, one 56-byte little-endian entry per game.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scid/scid_index_entry.h"

namespace tavrik {

inline constexpr uint64_t kSi5EntryBytes = 56;

// Whole entries in an index of `index_length` bytes (a partial last entry does not count).
// The import and the quick count both take it.
uint64_t si5_entry_count(uint64_t index_length);

// Every whole entry of the file (si5_entry_count of them).
std::vector<ScidIndexEntry> read_si5(std::span<const uint8_t> file);

// One entry from its 56 bytes.
ScidIndexEntry decode_si5_entry(const uint8_t* entry);

}  // namespace tavrik
