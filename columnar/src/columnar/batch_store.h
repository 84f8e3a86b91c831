// Storing batch after batch in `games` and `annotations`. A batch's annotations go in on a
// second connection while its games are appended on the database's own connection in a
// transaction that commits only once the annotations are committed. So the two tables'
// appends overlap instead of adding up, each table keeps the batches' order, and a crash at
// any point leaves no stored game without its annotations (at worst annotations of games
// that never arrived). A large batch's annotations are appended as two halves on two
// connections at once, each in its own transaction; the halves commit in order, so the
// table still holds them in the order of the rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "columnar/duck_database.h"
#include "columnar/table_writer.h"
#include "game/records.h"

namespace tavrik {

class BatchStore {
 public:
  // `db` must stay open while this object lives.
  explicit BatchStore(const DuckDatabase& db);
  BatchStore(const BatchStore&) = delete;
  BatchStore& operator=(const BatchStore&) = delete;

  // Stores one batch: `annotations` (which it takes over), then `games` (when not empty),
  // both committed when it returns. On failure (an internal error with the message)
  // nothing of the batch's games is stored. After a failure every later call returns it
  // and stores nothing.
  Status store(const std::vector<GameRow>& games, AnnotationRows annotations);

  // Batches with at least this many annotation rows are appended as two halves. Each half
  // should fill a few of DuckDB's row groups (122880 rows): a transaction that adds fewer is
  // merged row by row at its commit, which takes the gain away again.
  static constexpr size_t kSplitRows = 400000;

  // The annotation list of the last stored batch, emptied (its room is kept, for the
  // caller's next batch); empty when there is none.
  AnnotationRows take_spare_rows() { return std::move(spare_rows_); }

 private:
  // The annotations of one batch, committed: whole, or as two halves in order.
  Status store_annotations(const AnnotationRows& rows);
  // The games of one batch, appended in a transaction left open on success.
  Status append_games(const std::vector<GameRow>& games);

  const DuckDatabase& db_;
  std::optional<DuckConnection> second_;
  std::optional<DuckConnection> third_;  // for the second half of a split batch
  GamesTableWriter games_;
  AnnotationsTableWriter notes_;
  AnnotationsTableWriter second_half_notes_;
  AnnotationRows spare_rows_;
  Status failure_;
};

}  // namespace tavrik
