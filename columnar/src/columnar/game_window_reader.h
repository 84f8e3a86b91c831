// Reading a native database back, one window of game ids at a time: the games with their
// annotations as ExportGames, in id order. The SELECTs take their columns from the table
// schema.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/status.h"
#include "columnar/duckdb_handles.h"
#include "pgn_writer/export_game.h"

namespace tavrik {

// Keeps real games and leaves out the guiding texts stored as games (a label "text:...").
inline constexpr const char* TEXT_TAG_FILTER =
    "len(list_filter(coalesce(tags, []::VARCHAR[]), lambda t: t LIKE 'text:%')) = 0";

class GameWindowReader {
 public:
  // Prepares the statements on `connection` (one reader per connection: a connection runs
  // one query at a time). A failure holds DuckDB's error.
  static Result<GameWindowReader> prepare(duckdb_connection connection);

  // Each failure holds DuckDB's error or a conversion error.
  // Appends the real games with lo <= game_id < hi, in id order, without annotations.
  Status read_games(int64_t lo, int64_t hi, std::vector<ExportGame>& games);
  // Gives `games` (in id order, all within [lo, hi)) their annotation rows.
  Status read_annotations(int64_t lo, int64_t hi, std::span<ExportGame> games);
  // Both: appends the real games of [lo, hi) with their annotations.
  Status read(int64_t lo, int64_t hi, std::vector<ExportGame>& games);

 private:
  GameWindowReader(DuckStatement annotations, DuckStatement games);

  DuckStatement annotations_, games_;
  std::vector<idx_t> positions_;  // of the columns read, in the games SELECT
};

// Where the id windows of `width` ids begin: the first at the smallest stored game id,
// each next one at the first stored id at or after the end of the one before; empty for
// an empty table. A failure holds DuckDB's error or a conversion error.
Result<std::vector<int64_t>> game_window_starts(duckdb_connection connection, int64_t width);

// The number of real games (guiding texts left out); a failure holds DuckDB's error or "no
// count returned".
Result<uint64_t> count_real_games(duckdb_connection connection);

}  // namespace tavrik
