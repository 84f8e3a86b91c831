// Turning play counts into weighted book entries.
#pragma once

#include <cstdint>
#include <vector>

#include "polyglot/book_entry.h"
#include "book/book_pair_map.h"

namespace tavrik {

// Keeps, per position, the moves played at least `min_count` times whose share of all the
// position's plays is at least `min_share`; each weighs count × 65535 / (largest kept
// count), rounded half away from zero, within 1..65535. Sorted by key, then move.
std::vector<BookEntry> select_book_entries(const MoveCounts& counts, uint32_t min_count,
                                           double min_share);

}  // namespace tavrik
