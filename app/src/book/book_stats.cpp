/*
 * Counts an input's games into a fresh tree, selects book entries from its move counts and prints
 * figures about them to standard error. Both modes go through count_input, which puts a watching
 * wrapper between the opened input and the stream reader, so that a read cut short becomes an
 * error and not a smaller result. The single count prints its totals and a histogram. The
 * convergence loop counts again from the start with a growing limit and keeps the last entries and
 * shares to measure the next ones against.
 */
#include "book/book_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "book_input/book_input.h"
#include "book/book_select.h"
#include "book/book_tree.h"
#include "output/line_output.h"
#include "text/json_line.h"

namespace tavrik {

namespace {

// Passes an input through while remembering its first error and whether its end was
// seen: the stream reader stops quietly at a read error, and a partial count must not be
// reported as the whole input's.
class WatchedInput final : public BookInput {
 public:
  explicit WatchedInput(BookInput& inner) : inner_(inner) {}

  Status fill_buf(std::span<const uint8_t>& view) override {
    // The first error sticks: later calls return it with an empty view and leave the inner input
    // alone, so a reader that asks again cannot carry on past the failure.
    if (!error_.is_ok()) {
      view = {};
      return error_;
    }
    Status err = inner_.fill_buf(view);
    if (!err.is_ok()) {
      error_ = err;
    } else if (view.empty()) {
      // An empty view means the end only when it comes with an ok status, so a failed read leaves
      // this false.
      ended_ = true;
    }
    return err;
  }
  void consume(size_t n) override { inner_.consume(n); }

  const Status& error() const { return error_; }
  bool ended() const { return ended_; }

 private:
  BookInput& inner_;
  Status error_;
  bool ended_ = false;
};

// Opens `input` and counts at most `limit` games of it into a fresh tree. The input error
// "Error reading ..." when it cannot be read; an internal failure as it came.
Result<BookTree> count_input(const std::string& input, size_t worker_count, std::optional<uint64_t> limit,
                             const BookStudySettings& s) {
  auto opened = open_book_input(input, worker_count);
  if (!opened) {
    if (opened.status().code() != StatusCode::input_error) return opened.status();
    return Status::input_error("Error reading " + input + ": " + opened.status().message());
  }
  // Holds a reference into `opened`, which is declared first and therefore outlives it.
  WatchedInput watched(**opened);
  BookTree tree = new_book_tree(s.min_elo, s.min_base_seconds, s.max_ply);
  read_pgn_stream(watched, tree, limit);
  // Tested before the end check, because a read error also leaves ended() false and would be
  // reported as an oversized line. The tree is dropped here, since the reader may already have
  // counted a game the error cut off.
  if (!watched.error().is_ok()) {
    return Status::input_error("Error reading " + input + ": " + watched.error().message());
  }
  // Short of the limit and of the end: the only other way the reader stops is a line
  // over its size bound.
  if (!watched.ended() && !(limit && tree.games_read >= *limit)) {
    return Status::input_error("Error reading " + input + ": line larger than 1 GiB");
  }
  return tree;
}

// A product that does not fit becomes UINT64_MAX. Wrapped around, it could come out as a small
// limit and make a later checkpoint cover fewer games than the one before.
uint64_t saturating_mul(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

// Orders by key, then move, and leaves the weight out, so two entries for the same move with
// different weights count as equal.
bool pair_less(const BookEntry& a, const BookEntry& b) {
  return a.key != b.key ? a.key < b.key : a.move < b.move;
}

std::string fixed4(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

}  // namespace

// Each position adds one to the ply stored for it, so the counts add up to positions.size(). The
// ordered map is what sorts the result by ply; plies without positions do not appear.
std::vector<std::pair<uint16_t, uint32_t>> ply_histogram(
    const std::unordered_map<uint64_t, uint16_t>& positions) {
  std::map<uint16_t, uint32_t> counts;
  for (const auto& [key, ply] : positions) ++counts[ply];
  return {counts.begin(), counts.end()};
}

// Works in two passes: `share` first holds the raw weight, then is divided by the key's total once
// that is complete. Weights 30 and 10 become 0.75 and 0.25.
MoveShares move_distributions(const std::vector<BookEntry>& entries) {
  MoveShares shares;
  std::unordered_map<uint64_t, uint64_t> sums;
  for (const BookEntry& e : entries) {
    sums[e.key] += e.weight;
    shares[e.key].push_back(MoveShare{e.move, static_cast<double>(e.weight)});
  }
  for (auto& [key, moves] : shares) {
    const double sum = static_cast<double>(sums[key]);
    // A position whose weights are all zero gets zero shares; 0/0 would give NaN and spoil the
    // comparisons.
    for (MoveShare& m : moves) m.share = sum == 0 ? 0.0 : m.share / sum;
    // max_total_variation merges two of these lists in step and relies on this order.
    std::sort(moves.begin(), moves.end(), [](const MoveShare& a, const MoveShare& b) { return a.move < b.move; });
  }
  return shares;
}

// Sorts copies, drops repeated pairs and counts the common ones in one merge. Three pairs against
// three with two in common give 2 / (3 + 3 - 2) = 0.5.
double jaccard_index(const std::vector<BookEntry>& previous, const std::vector<BookEntry>& current) {
  std::vector<BookEntry> a = previous, b = current;
  std::sort(a.begin(), a.end(), pair_less);
  std::sort(b.begin(), b.end(), pair_less);
  auto same = [](const BookEntry& x, const BookEntry& y) { return x.key == y.key && x.move == y.move; };
  a.erase(std::unique(a.begin(), a.end(), same), a.end());
  b.erase(std::unique(b.begin(), b.end(), same), b.end());
  // Without this the division below would be 0/0.
  if (a.empty() && b.empty()) return 1.0;
  size_t common = 0;
  for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (pair_less(a[i], b[j])) {
      ++i;
    } else if (pair_less(b[j], a[i])) {
      ++j;
    } else {
      ++common;
      ++i;
      ++j;
    }
  }
  return static_cast<double>(common) / static_cast<double>(a.size() + b.size() - common);
}

double max_total_variation(const MoveShares& previous, const MoveShares& current) {
  double worst = 0.0;
  for (const auto& [key, before] : previous) {
    const auto found = current.find(key);
    if (found == current.end()) continue;
    const std::vector<MoveShare>& now = found->second;
    double sum = 0.0;
    size_t i = 0, j = 0;
    // Merges the two sorted lists; a move found on one side only counts as share 0 on the other.
    // Shares 0.75 and 0.25 against 0.5 and 0.5 sum to 0.5, halved to 0.25.
    while (i < before.size() || j < now.size()) {
      if (j == now.size() || (i < before.size() && before[i].move < now[j].move)) {
        sum += std::fabs(before[i++].share);
      } else if (i == before.size() || now[j].move < before[i].move) {
        sum += std::fabs(now[j++].share);
      } else {
        sum += std::fabs(before[i++].share - now[j++].share);
      }
    }
    worst = std::max(worst, 0.5 * sum);
  }
  return worst;
}

std::string checkpoint_line(uint64_t games, uint64_t accepted, uint64_t entries, double jaccard,
                            double max_tv) {
  return "checkpoint games<=" + std::to_string(games) + " accepted=" + std::to_string(accepted) +
         " entries=" + std::to_string(entries) + " jaccard=" + fixed4(jaccard) +
         " maxTV=" + fixed4(max_tv);
}

Status run_book_stats(const std::string& input, size_t worker_count, std::optional<uint64_t> limit,
                      const BookStudySettings& s, bool evals_given) {
  Result<BookTree> tree = count_input(input, worker_count, limit, s);
  if (!tree) return tree.status();
  // The positions printed below are all those counted, while the entries are only what this
  // selection keeps.
  const auto entries = select_book_entries(tree->move_counts, s.min_count, s.min_share);
  if (Status printed =
          print_stderr_line(JsonLine()
                                .add("accepted_games", tree->accepted_games)
                                .add("positions", tree->positions.size())
                                .add("entries", entries.size())
                                .add("bytes", 16 * static_cast<uint64_t>(entries.size()))
                                .text());
      !printed.is_ok()) {
    return printed;
  }
  if (evals_given) {
    if (Status printed = print_stderr_line(
            "warning: --evals is ignored with --stats; the filter never runs before this returns");
        !printed.is_ok()) {
      return printed;
    }
  }
  for (const auto& [ply, count] : ply_histogram(tree->positions)) {
    if (Status printed =
            print_stderr_line("ply " + std::to_string(ply) + ": " + std::to_string(count));
        !printed.is_ok()) {
      return printed;
    }
  }
  return Status::ok();
}

Status run_convergence_study(const std::string& input, uint64_t every, size_t worker_count,
                             const BookStudySettings& s, bool evals_given) {
  // Every checkpoint would read no game, and none would ever reach the end.
  if (every == 0) return Status::usage_error("make-book: --converge must be at least 1");
  if (evals_given) {
    if (Status printed = print_stderr_line(
            "warning: --evals is ignored with --converge; convergence checkpoints return before the filter runs");
        !printed.is_ok()) {
      return printed;
    }
  }
  std::vector<BookEntry> previous;
  MoveShares previous_shares;
  for (uint64_t k = 1;; ++k) {
    // The limit counts games read, including those the filter rejects, which is why accepted games
    // are printed separately.
    const uint64_t limit = saturating_mul(k, every);
    Result<BookTree> tree = count_input(input, worker_count, limit, s);
    if (!tree) return tree.status();
    std::vector<BookEntry> current = select_book_entries(tree->move_counts, s.min_count, s.min_share);
    MoveShares current_shares = move_distributions(current);
    // At the first checkpoint the previous book is empty, so jaccard is 0 (1 if this book is empty
    // too) and maxTV is 0.
    if (Status printed = print_stderr_line(checkpoint_line(
            limit, tree->accepted_games, current.size(), jaccard_index(previous, current),
            max_total_variation(previous_shares, current_shares)));
        !printed.is_ok()) {
      return printed;
    }
    // count_input has turned other early stops into errors, so fewer games than the limit means
    // the input ended. With 200 games and `every` 100, the second checkpoint reads exactly 200 and
    // goes on; the third reads 200 of 300 and stops, after a checkpoint that repeats the same
    // book.
    if (tree->games_read < limit) {
      return print_stderr_line("reached end of input at " + std::to_string(tree->games_read) +
                               " games");
    }
    previous = std::move(current);
    previous_shares = std::move(current_shares);
  }
}

}  // namespace tavrik
