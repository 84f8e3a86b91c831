// The evaluation filter of make-book: prices every book move with the cloud-evaluation
// dump and cuts the clearly unsound ones, re-weighting the survivors; optionally writes
// one debug-log record per book move plus a summary.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "book/book_pair_map.h"
#include "book/make_book_command.h"
#include "book_input/book_input.h"
#include "native/error_log.h"
#include "polyglot/book_entry.h"

namespace tavrik {

enum class PriceSource { kPv, kChild, kNone };

// One book move as priced and judged (the "gap" record of the debug log).
struct GapRow {
  std::optional<int64_t> cdepth;    // depth of the child record used for the price
  std::optional<int64_t> gap;       // (best - score) * sign
  std::optional<int64_t> after_cp;  // score * sign
  PriceSource src = PriceSource::kNone;
  uint64_t key = 0;
  double share = 0;    // weight / sum of the position's book weights
  uint64_t n_book = 0; // book moves of the position
  int64_t pdepth = 0;  // depth of the position's record, 0 without one
  uint16_t move = 0;
  uint16_t weight = 0;  // before re-weighting
  bool cut = false;
};

struct EvalFilterStats {
  uint64_t dump_lines = 0;
  uint64_t matched_lines = 0;
  uint64_t parse_fail = 0;
  uint64_t positions_indexed = 0;
  uint64_t children_indexed = 0;
  uint64_t priced = 0;
  uint64_t unpriced = 0;
  uint64_t cut = 0;
  uint64_t kept = 0;
  uint64_t positions_emptied = 0;
  uint64_t debug_records = 0;
};

struct EvalFilterResult {
  std::vector<BookEntry> entries;  // kept, re-weighted, sorted by key then move
  uint64_t cut = 0;
  uint64_t unpriced = 0;
  EvalFilterStats stats;
};

// `entries` sorted by key then move. A move is cut when it is at least `min_gap` worse
// than the best book move of its position and leaves the mover at or below
// `max_after_cp`; unpriced moves stay. With a file in `debug_log`, writes the gap records
// (capped) and the summary, then closes the file. Prints a progress line every 50,000,000
// dump lines. An input error (the dump's) when it cannot be read; an internal error when a
// thread cannot be started or fails, or a progress line cannot be printed (the load runs
// to its end first).
Result<EvalFilterResult> filter_book_by_evals(
    const std::vector<BookEntry>& entries, const ChildIndex& child_index, BookInput& dump,
    int64_t min_gap, int64_t max_after_cp, size_t worker_count, ErrorLog& debug_log,
    std::atomic<uint64_t>& dump_lines);

// Without a path: a log without file. Otherwise creates the parent folders and the file
// (truncated); when that fails, prints "Cannot write debug log {path}: {reason}" and
// returns a log without file (only that line failing to print is a failure).
Result<ErrorLog> open_debug_log(const std::optional<std::string>& path, uint64_t limit);

// Offers the "evals_source" record (name, size, modification time of the dump) to the
// log; nothing when the dump's metadata cannot be read.
void write_evals_source(ErrorLog& log, const std::string& evals_path);

// The debug log is truncated when it opens, so it must not be the dump or the input
// the run reads, nor the book it writes afterwards. The refusal (a usage error, not printed)
// when it is one of them, else ok.
Status refuse_debug_log_over_other_files(const MakeBookOptions& options);

// The --evals step of the normal build: opens the debug log and the dump, filters
// `entries` in place and prints the "filtered" line. Ok; the input error "Error scanning
// --evals dump {path}: {reason}" (not printed yet); an internal error.
Status apply_evals_filter(const MakeBookOptions& options, size_t worker_count,
                       const ChildIndex& child_index, std::vector<BookEntry>& entries);

// The debug-log line of one row, without its line feed.
std::string gap_record_line(const GapRow& row);

// A JSON number: the shortest digits that read back to `v`, in fixed notation from 1e-5 up
// to 1e16 (whole numbers with ".0"), otherwise as d.ddde-N: "1.0", "0.5", "0.00001",
// "1e-7", "1.5e-7".
std::string format_json_double(double v);

}  // namespace tavrik
