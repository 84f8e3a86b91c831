// The two diagnostic modes of make-book, counted on the main thread with the exact
// BookTree: --stats (book size and a per-ply histogram) and --converge N (the book rebuilt
// from the first N, 2N, 3N, ... games, with how much it changed each time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/status.h"
#include "polyglot/book_entry.h"

namespace tavrik {

// The game filter, ply limit and entry selection both modes share with the normal build.
struct BookStudySettings {
  uint32_t min_elo = 1800;
  uint32_t min_base_seconds = 180;
  uint32_t max_ply = 20;
  uint32_t min_count = 8;
  double min_share = 0.02;
};

// Prints the summary line, then (when `evals_given`) the warning that --evals is ignored,
// then one "ply {}: {}" line per ply. Ok; the input error "Error reading {input}: {reason}"
// when the input cannot be opened or fails while it is read; an internal error when a
// thread cannot be started or a line cannot be printed. Returned messages are not printed.
Status run_book_stats(const std::string& input, size_t worker_count, std::optional<uint64_t> limit,
                      const BookStudySettings& settings, bool evals_given);

// Prints (when `evals_given`) the warning that --evals is ignored, then one checkpoint
// line every `every` games until the input runs out, then the end-of-input line. Ok; the
// input error "Error reading ..." (earlier checkpoint lines stay); a usage error when
// `every` is 0; an internal error when a thread cannot be started or a line cannot be
// printed. Returned messages are not printed.
Status run_convergence_study(const std::string& input, uint64_t every, size_t worker_count,
                             const BookStudySettings& settings, bool evals_given);

// (ply, positions first counted at that ply), by ply.
std::vector<std::pair<uint16_t, uint32_t>> ply_histogram(
    const std::unordered_map<uint64_t, uint16_t>& positions);

struct MoveShare {
  uint16_t move = 0;
  double share = 0;  // weight / sum of the position's weights
};
// Per position key, its moves' shares, by move.
using MoveShares = std::unordered_map<uint64_t, std::vector<MoveShare>>;

MoveShares move_distributions(const std::vector<BookEntry>& entries);

// |A ∩ B| / |A ∪ B| over the (key, move) pairs; 1 when both are empty.
double jaccard_index(const std::vector<BookEntry>& previous, const std::vector<BookEntry>& current);

// The largest total-variation distance between the share maps of a key present in both
// books; 0 when no key is.
double max_total_variation(const MoveShares& previous, const MoveShares& current);

// "checkpoint games<={} accepted={} entries={} jaccard={:.4} maxTV={:.4}".
std::string checkpoint_line(uint64_t games, uint64_t accepted, uint64_t entries, double jaccard,
                            double max_tv);

}  // namespace tavrik
