// The `export` command: a native database's games written back to PGN, in one file or in
// numbered chunk files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/status.h"

namespace tavrik {

struct ExportOptions {
  std::string input;   // the database.db file itself
  std::string output;  // the PGN file, and the pattern of chunk files
  std::optional<uint64_t> max_games_per_file;  // default 1000000; 0 = one file
  bool progress = false;                       // JSON lines on standard error
  std::optional<std::string> duckdb_memory_limit;  // default "256MB"
};

inline constexpr uint64_t kDefaultMaxGamesPerFile = 1000000;

// Runs the export; a failure holds its message and kind, and the output written before it
// stays (ending at a game boundary).
Status run_export(const ExportOptions& options);

// The same with a fixed number of formatting threads (0: one per logical CPU); for
// measurements only.
Status run_export(const ExportOptions& options, unsigned formatting_threads);

}  // namespace tavrik
