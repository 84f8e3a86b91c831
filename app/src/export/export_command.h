// The `export` command: a native database's games written back to PGN, in one file or in
// numbered chunk files.
#pragma once

#include <cstddef>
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

// How the export spreads its work; the output is the same whatever these are. For
// measurements and tests: 0 takes the default.
struct ExportTuning {
  // Reading and formatting threads; default: one per logical CPU, at most EXPORT_MAX_READERS.
  unsigned readers = 0;
  int64_t window = 0;  // default: EXPORT_ID_WINDOW
  size_t windows_per_cache_drop = 0;  // default: EXPORT_WINDOWS_PER_CACHE_DROP
};

Status run_export(const ExportOptions& options, const ExportTuning& tuning);

}  // namespace tavrik
