// The state games are committed into one after another when a caller keeps its own
// sequence (commit_chessbase_game, convert_chessbase_game): the rows of the current batch,
// the issues and standard-error lines waiting to be written, the running counts and the
// next game id. The import loop, which keeps these itself, takes fill_source_record
// instead. Touched by one thread, in record order.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "game/issue.h"
#include "game/records.h"

namespace tavrik::chessbase {

struct CbImportState {
  // Waiting for the error log; the loop drains it after each record.
  std::vector<Issue> issues;
  // Lines for standard error (without line feed), in record order; the loop prints and
  // clears them after each record. Library code never prints.
  std::vector<std::string> stderr_lines;
  // The batch being filled; the loop moves both lists to the writer when it is full.
  std::vector<GameRow> game_rows;
  AnnotationRows annotation_rows;  // each carries its game's game_id
  uint64_t games = 0;      // games imported (a caller adds its guiding texts)
  uint64_t moves = 0;      // moves played by imported games
  uint64_t errors = 0;     // games dropped for errors
  uint64_t truncated = 0;  // imported games found shorter than the index says
  // The id the next imported game receives. Wider than an id so that running past the
  // largest id shows instead of wrapping.
  int64_t next_game_id = 1;
  // Set when a game needed an id above 2147483647; that game was not committed and the
  // loop must end the import.
  bool ids_exhausted = false;

  explicit CbImportState(int32_t game_id_offset = 0)
      : next_game_id(int64_t{game_id_offset} + 1) {
    start_batch();
  }

  // The next game id, used up; nothing (and ids_exhausted set) when it would pass the
  // largest id. Games and guiding texts alike take their ids here.
  std::optional<int32_t> take_game_id() {
    if (next_game_id > std::numeric_limits<int32_t>::max()) {
      ids_exhausted = true;
      return std::nullopt;
    }
    return static_cast<int32_t>(next_game_id++);
  }

  // The number the next record taken up is known by in messages and issues.
  uint64_t next_game_number() const { return games + errors + 1; }

  // Empty lists with the room every batch starts with.
  void start_batch() {
    game_rows = {};
    annotation_rows = {};
    game_rows.reserve(10000);
    annotation_rows.reserve(16384, size_t{1} << 20);
  }
};

}  // namespace tavrik::chessbase
