// The closing summary of every import, on standard error: one JSON "complete" line with
// --progress, human-readable lines otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/status.h"

namespace tavrik {

struct ResultsTotals {
  uint64_t games = 0;
  uint64_t moves = 0;
  uint64_t errors = 0;
  uint64_t truncated = 0;  // games imported with moves missing
  uint64_t bytes = 0;      // input bytes read
};

// Prints the summary. `output_dir` adds the size line of "{output_dir}/database.db" when
// that file's status can be read. A failed write is the printing failure (101) in the
// human form and ignored in the JSON form.
Status print_results(uint64_t games, uint64_t moves, uint64_t errors, uint64_t truncated,
                     uint64_t bytes, const std::optional<std::string>& output_dir,
                     std::chrono::steady_clock::time_point start, bool progress);

// The text print_results writes, for a given elapsed time in seconds (for tests).
std::string results_text(const ResultsTotals& totals, const std::optional<std::string>& output_dir,
                         double seconds, bool progress);

}  // namespace tavrik
