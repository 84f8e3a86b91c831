// The running totals of one import, for progress lines and the summary.
#pragma once

#include <cstdint>

namespace tavrik {

struct ImportCounters {
  uint64_t games = 0;   // games added to a batch
  uint64_t moves = 0;   // every move played in them, variations included
  uint64_t errors = 0;  // games dropped, one per recorded issue
};

}  // namespace tavrik
