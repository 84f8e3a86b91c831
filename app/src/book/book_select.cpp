/*
 * Turns unordered play counts into sorted book entries. Sorting puts the moves of one position
 * side by side. Each such run is then totalled, filtered and scaled by its largest kept count.
 */
#include "book/book_select.h"

#include <algorithm>
#include <cmath>

namespace tavrik {
namespace {

struct Counted {
  uint64_t key;
  uint16_t move;
  uint64_t count;
};

}  // namespace

std::vector<BookEntry> select_book_entries(const MoveCounts& counts, uint32_t min_count,
                                           double min_share) {
  std::vector<Counted> all;
  all.reserve(counts.size());
  counts.for_each([&](uint64_t key, uint16_t move, uint64_t count) { all.push_back({key, move, count}); });
  std::sort(all.begin(), all.end(), [](const Counted& a, const Counted& b) {
    return a.key != b.key ? a.key < b.key : a.move < b.move;
  });

  std::vector<BookEntry> out;
  for (size_t begin = 0; begin < all.size();) {
    size_t end = begin;
    uint64_t total = 0;
    while (end < all.size() && all[end].key == all[begin].key) total += all[end++].count;

    // The total includes dropped moves: with counts 60, 30 and 10, min_count 1 and min_share 0.2,
    // the 10 is dropped at 0.1 while 30 is still judged as 0.3.
    auto kept = [&](const Counted& c) {
      return c.count >= min_count &&
             static_cast<double>(c.count) / static_cast<double>(total) >= min_share;
    };
    uint64_t best = 0;
    for (size_t i = begin; i < end; ++i)
      if (kept(all[i])) best = std::max(best, all[i].count);
    // Counts are at least 1, so best is 0 only when nothing was kept.
    if (best > 0) {
      for (size_t i = begin; i < end; ++i) {
        if (!kept(all[i])) continue;
        // With 60 as best, 30 gives 32767.5, which rounds to 32768.
        const double w = std::min(
            std::round(static_cast<double>(all[i].count) * 65535.0 / static_cast<double>(best)),
            65535.0);
        // A count of 1 against a best of 200000 rounds to 0 and is raised to 1.
        const uint16_t weight = w < 1.0 ? 1 : static_cast<uint16_t>(w);
        out.push_back({all[i].key, all[i].move, weight});
      }
    }
    begin = end;
  }
  return out;
}

}  // namespace tavrik
