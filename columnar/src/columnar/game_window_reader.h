// Reading a native database back, one window of game ids at a time: the games with their
// annotations as ExportGames, in id order. The SELECTs take their columns from the table
// schema.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "columnar/duck_database.h"
#include "columnar/duckdb_handles.h"
#include "pgn_writer/export_game.h"

namespace tavrik {

// Keeps real games and leaves out the guiding texts stored as games (a label "text:...").
inline constexpr const char* TEXT_TAG_FILTER =
    "len(list_filter(coalesce(tags, []::VARCHAR[]), lambda t: t LIKE 'text:%')) = 0";

class GameWindowReader {
 public:
  // Prepares the statements; nothing, with DuckDB's error, when one cannot be.
  static std::optional<GameWindowReader> prepare(DuckDatabase& db, std::string& error);

  // The smallest and the largest game id (nothing in an empty table).
  Status bounds(std::optional<int64_t>& min_id, std::optional<int64_t>& max_id);
  // Appends the real games with lo <= game_id < hi, each with its annotations. A failure
  // holds DuckDB's error or a conversion error.
  Status read(int64_t lo, int64_t hi, std::vector<ExportGame>& games);
  // The smallest game id at or above `from` (nothing when there is none).
  Status next_id(int64_t from, std::optional<int64_t>& id);

 private:
  GameWindowReader(DuckStatement bounds, DuckStatement annotations, DuckStatement games, DuckStatement next_id);

  DuckStatement bounds_, annotations_, games_, next_id_;
  std::vector<idx_t> positions_;  // of the columns read, in the games SELECT
};

// The number of real games (guiding texts left out); a failure holds DuckDB's error or "no
// count returned".
Status count_real_games(DuckDatabase& db, std::optional<uint64_t>& total);

}  // namespace tavrik
