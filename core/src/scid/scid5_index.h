// The SCID 5 index (.si5): no header, one 56-byte little-endian entry per game.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scid/scid_index_entry.h"

namespace tavrik {

inline constexpr uint64_t kSi5EntryBytes = 56;

// Every whole entry of the file; a partial last entry is ignored.
std::vector<ScidIndexEntry> read_si5(std::span<const uint8_t> file);

// One entry from its 56 bytes.
ScidIndexEntry decode_si5_entry(const uint8_t* entry);

}  // namespace tavrik
