// Storing batch after batch in `games` and `annotations`. The games of a batch are stored
// first, on the database's own connection; its annotations follow on a second connection,
// on a helper thread, while the games of the next batch are stored. So each table keeps the
// batches' order, the games of a batch are stored before its annotations, and the two
// tables' appends overlap instead of adding up. A large batch's annotations are appended as
// two halves on two connections at once, each in its own transaction; the halves commit in
// order, so the table still holds them in the order of the rows.
#pragma once

#include <optional>
#include <string>
#include <thread>
#include <vector>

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
  ~BatchStore();  // waits for the annotations still being stored

  // Stores `games` now (when not empty) and starts storing `annotations`, which it takes
  // over. nullopt on success; else the failure message of this batch's games or of the
  // previous batch's annotations (nothing further is started then).
  std::optional<std::string> store(const std::vector<GameRow>& games,
                                   std::vector<AnnotationRow> annotations);

  // Waits for the annotations still being stored; their failure, if any.
  std::optional<std::string> finish();

  // Batches with at least this many annotation rows are appended as two halves. Each half
  // should fill a few of DuckDB's row groups (122880 rows): a transaction that adds fewer is
  // merged row by row at its commit, which takes the gain away again.
  static constexpr size_t kSplitRows = 400000;

  // The emptied list of annotations stored before the ones now being stored (its room is
  // kept, for the caller's next batch); empty when there is none.
  std::vector<AnnotationRow> take_spare_rows() { return std::move(spare_rows_); }

 private:
  const DuckDatabase& db_;
  // The annotations of one batch: whole, or as two halves in order.
  std::optional<std::string> store_annotations(const std::vector<AnnotationRow>& rows);

  std::optional<DuckConnection> second_;
  std::optional<DuckConnection> third_;  // for the second half of a split batch
  GamesTableWriter games_;
  AnnotationsTableWriter notes_;
  AnnotationsTableWriter second_half_notes_;
  std::thread pending_;
  std::vector<AnnotationRow> pending_rows_;
  std::vector<AnnotationRow> spare_rows_;
  std::optional<std::string> pending_failure_;
};

}  // namespace tavrik
