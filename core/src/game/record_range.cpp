/*
 * Clamps skip and limit to the record count; a skip past the end gives an empty range.
 */
#include "game/record_range.h"

#include <algorithm>
#include <limits>

namespace tavrik {

RecordRange select_record_range(uint64_t count, uint64_t skip, std::optional<uint64_t> limit) {
  RecordRange r;
  r.start = std::min(skip, count);
  r.end = count;
  if (limit) {
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    // Count 10, skip 8, limit 5: min(10, 13) = 10.
    r.end = std::min(count, *limit > max - r.start ? max : r.start + *limit);
  }
  return r;
}

}  // namespace tavrik
