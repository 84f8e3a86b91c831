/*
 * Checks how a record count, a number to skip and an optional limit turn into a half-open range
 * that never passes the count.
 */
#include "game/record_range.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavrik {
namespace {

TEST(RecordRange, SkipAndLimitStayInsideTheRecords) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  struct Case {
    uint64_t count, skip;
    std::optional<uint64_t> limit;
    uint64_t start, end;
  };
  // Ten records, skip 8, limit 5: 8 + 5 = 13 is cut to 10. Skipping 12 gives the empty range 10 to
  // 10.
  const Case cases[] = {
      {10, 0, std::nullopt, 0, 10}, {10, 3, std::nullopt, 3, 10}, {10, 3, 4, 3, 7},
      {10, 3, 0, 3, 3},             {10, 12, 5, 10, 10},          {10, 8, 5, 8, 10},
      {kMax, kMax - 1, kMax, kMax - 1, kMax},  // start + limit would wrap
      {0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const RecordRange r = select_record_range(c.count, c.skip, c.limit);
    EXPECT_EQ(r.start, c.start) << c.count << " " << c.skip;
    EXPECT_EQ(r.end, c.end) << c.count << " " << c.skip;
  }
}

}  // namespace
}  // namespace tavrik
