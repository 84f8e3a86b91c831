// Turning game rows into one DuckDB data chunk of table `games`, following the column
// layout of games_schema() and its NULL rules.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "base/status.h"
#include "duckdb.h"
#include "game/records.h"

namespace tavrik {

// Fills `chunk` (typed from an appender on `games`, already checked) with `rows`, at most
// duckdb_vector_size() of them, and sets its size. The chunk is reset first. On failure
// an internal error saying why the rows cannot be stored (a text too long for DuckDB).
Status fill_games_chunk(duckdb_data_chunk chunk, std::span<const GameRow> rows);

}  // namespace tavrik
