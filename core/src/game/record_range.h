// The records an import takes from an indexed input of `count` records under --skip and
// --limit: first position and one past the last.
#pragma once

#include <cstdint>
#include <optional>

namespace tavrik {

struct RecordRange {
  uint64_t start = 0;
  uint64_t end = 0;
};

// start = min(skip, count), end = min(count, start + limit) without wrapping.
RecordRange select_record_range(uint64_t count, uint64_t skip, std::optional<uint64_t> limit);

}  // namespace tavrik
