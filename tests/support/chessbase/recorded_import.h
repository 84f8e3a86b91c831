// ChessBase records read the way the import reads them (ChessbaseRecords on the import's
// decode workers) into a sink that keeps what the import loop would make of them: game
// ids, game numbers, counters, the rows, the issues and the standard-error lines. For
// tests of the conversion that need no database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chessbase/source.h"
#include "game/issue.h"
#include "game/record_source.h"
#include "game/records.h"

namespace tavrik::test {

class RecordedImport final : public RecordSink {
 public:
  explicit RecordedImport(int32_t game_id_offset = 0) : next_game_id(int64_t{game_id_offset} + 1) {}

  // As the loop takes a record; false (and nothing kept) once a record needs an id past
  // the largest.
  bool take(SourceRecord& record) override;

  // The number the next counted record is known by in messages and issues.
  uint64_t next_game_number() const { return games + texts + errors + 1; }

  std::vector<Issue> issues;              // numbered as the loop numbers them
  std::vector<std::string> stderr_lines;  // dropped games' messages, numbered, without line feed
  std::vector<std::string> warnings;      // the reader's warning lines, without line feed
  std::vector<GameRow> game_rows;         // games and text rows, with their ids
  AnnotationRows annotation_rows;         // with their games' ids
  uint64_t games = 0;                     // games imported (texts not among them)
  uint64_t texts = 0;                     // texts counted, stored or not
  uint64_t moves = 0;
  uint64_t errors = 0;
  uint64_t truncated = 0;
  int64_t next_game_id = 1;
  bool ids_exhausted = false;
};

// Reads the records [first, first + count) of `source` (all from `first` without a count)
// through the import's ChessBase reader, without a text folder, into `into`. False when
// the sink stopped the reading.
bool read_chessbase_records(RecordedImport& into, const chessbase::ChessbaseSource& source,
                            uint64_t first = 0, std::optional<uint64_t> count = std::nullopt);

}  // namespace tavrik::test
