// The parallel two-pass count behind the normal book build: pass 1 estimates how often
// every position occurs in a PositionSketch; pass 2 counts moves exactly, but only in
// positions whose estimate reaches min_count. Each pass has one reader thread cutting the
// input into chunks of whole games and a pool of workers visiting them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/status.h"
#include "book/book_pair_map.h"

namespace tavrik {

struct BookSettings {
  std::optional<uint64_t> limit;  // games read from the input at most
  uint32_t min_elo = 1800;
  uint32_t min_base_seconds = 180;
  size_t threads = 1;                    // workers (at least 1 is used)
  size_t chunk_size = size_t{1} << 24;  // reader buffer size
  uint32_t max_ply = 20;
  uint32_t min_count = 8;
  uint32_t sketch_bits = 27;
};

struct BookCounts {
  MoveCounts move_counts;
  ChildIndex child_index;
  uint64_t accepted_games = 0;
};

// Reads `path` twice. An input error (its message the reason alone) when it cannot be
// opened or read in either pass; an internal error when a thread cannot be started or
// fails, or the sketch cannot be had.
Result<BookCounts> build_book_parallel(const std::string& path, size_t worker_count, const BookSettings& settings);

}  // namespace tavrik
