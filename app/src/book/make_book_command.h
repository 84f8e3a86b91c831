// The make-book command: builds a Polyglot opening book from a PGN or .pgn.zst file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/status.h"

namespace tavrik {

// What make-book is asked to do; the defaults are the command line's (a test holds them
// together).
struct MakeBookOptions {
  std::string input;
  std::string output;
  uint32_t min_elo = 1800;
  uint32_t min_base_seconds = 180;
  uint32_t max_ply = 20;
  uint32_t min_count = 8;
  double min_share = 0.02;
  std::optional<uint64_t> limit;
  bool stats = false;
  std::optional<uint64_t> converge;  // at least 1 when present
  size_t threads = 0;                // 0 = every logical CPU
  std::optional<std::string> evals;
  int64_t min_gap = 200;
  int64_t max_after_cp = -50;
  std::optional<std::string> debug_log;
  uint64_t debug_log_limit = 1000000;
};

// Runs the command; every line it prints goes to standard error, the message of a handled
// failure (status 1 or 2) included, so that it comes back without one. An internal failure
// comes back with its message, not printed.
Status run_make_book(const MakeBookOptions& options);

// `threads`, or every configured logical CPU when it is 0; at least 1.
size_t book_worker_count(uint64_t threads);

}  // namespace tavrik
