// Storing batch after batch in `games` and `annotations`, in transactions large enough to
// be compressed when they commit (DuckDB logs a transaction of at most one row group to the
// write-ahead log and compresses it only at the next checkpoint, on one thread).
//
// A batch's annotations are cut into contiguous parts appended side by side, each on its
// own connection and in its own transaction; the parts commit in order, so the table holds
// the rows in their order. The batch's games are appended meanwhile on the database's own
// connection, into a transaction that stays open over several batches until it holds more
// than `games_commit_rows` games; it commits only after the annotations of all its batches
// have. So a crash at any point leaves no stored game without its annotations (at worst
// annotations of games that were not stored), and stored games are whole groups of batches.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "base/status.h"
#include "columnar/duck_database.h"
#include "columnar/table_writer.h"
#include "game/annotation_parts.h"
#include "game/records.h"

namespace tavrik {

struct BatchStoreOptions {
  // Connections appending one batch's annotations side by side (at least 1).
  size_t annotation_connections = 4;
  // A part holds at least this many rows: fewer than a row group would go to the log.
  size_t least_part_rows = 2 * 122880;
  // Every part but the last holds whole row groups of this many rows: a part's commit
  // leaves its last row group part-filled, which takes room of its own in the file.
  size_t row_group_rows = 122880;
  // The games commit once their open transaction holds more than this many.
  size_t games_commit_rows = 122880;

  // For tables with row groups of `rows` rows.
  static BatchStoreOptions for_row_groups(size_t rows) {
    BatchStoreOptions options;
    options.least_part_rows = 2 * rows;
    options.row_group_rows = rows;
    // Each commit leaves a part-filled row group behind: fewer, larger ones keep the file
    // small (with 16384-row groups a commit per row group made games-only files twice as
    // large).
    options.games_commit_rows = 4 * rows;
    return options;
  }
};

class BatchStore {
 public:
  // `db` must stay open while this object lives.
  explicit BatchStore(const DuckDatabase& db, BatchStoreOptions options = {});
  BatchStore(const BatchStore&) = delete;
  BatchStore& operator=(const BatchStore&) = delete;
  // Games not committed by finish() are rolled back.
  ~BatchStore();

  // Stores one batch: `annotations` (which it takes over) committed, `games` appended (and
  // committed when their group is full). On failure (an internal error with the message)
  // the games not yet committed are rolled back; every later call returns the failure and
  // stores nothing.
  Status store(const std::vector<GameRow>& games, AnnotationParts annotations);

  // Commits the games still open; call once after the last batch.
  Status finish();

  // The annotation list of the last stored batch, emptied (its room is kept, for the
  // caller's next batch); empty when there is none.
  AnnotationParts take_spare_rows() { return std::move(spare_rows_); }

 private:
  // The annotations of one batch, committed part by part in order.
  Status store_annotations(const AnnotationParts& rows);
  // The games of one batch, appended in the open games transaction.
  Status append_games(const std::vector<GameRow>& games);
  Status commit_games();
  void roll_back_games();

  const DuckDatabase& db_;
  BatchStoreOptions options_;
  std::vector<DuckConnection> note_connections_;
  std::vector<AnnotationsTableWriter> note_writers_;  // one per connection
  GamesTableWriter games_;
  bool games_open_ = false;      // a games transaction is open
  size_t games_pending_ = 0;     // games appended in it
  AnnotationParts spare_rows_;
  Status failure_;
};

}  // namespace tavrik
