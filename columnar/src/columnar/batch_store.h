// Storing batch after batch in `games` and `annotations`, in transactions large enough to
// be compressed when they commit (DuckDB logs a transaction of at most one row group to the
// write-ahead log and compresses it only at the next checkpoint, on one thread).
//
// A batch's annotations are cut into contiguous parts appended side by side, each on its
// own connection and thread and in its own transaction. Every part of every batch commits
// in the order the rows come, so the table holds them in that order; a part commits as soon
// as it and all parts before it are appended. store() returns once its batch is appended
// (its rows are let go then), so a batch's commits overlap the next batch's appends, which
// go to other connections. The batch's games are appended meanwhile, on a thread of their
// own and the database's own connection, into a transaction that stays open over several
// batches until it holds more than `games_commit_rows` games; it commits only after the
// annotations of all its batches have. So a crash at any point leaves no stored game
// without its annotations (at worst annotations of games that were not stored), and stored
// games are whole groups of batches.
//
// The commit order as state (CommitOrder, under its mutex):
// - each part takes the next sequence number (`next_part`) when it starts; `turn` is the
//   part that may commit or roll back now, and every part passes it on once, however it ends;
// - in its turn a part commits when it appended, no part before it failed (`committing`),
//   the games of the batches before its batch are appended (`games_through` reaches its
//   batch's first part) and did not fail (below `commit_limit`); otherwise it rolls back;
// - the games' transaction commits, in store() once it holds more than `games_commit_rows`
//   games or in finish(), only after every part started has ended;
// - the first failure in row order is kept (one saying only that the database was
//   invalidated gives way to its cause) and is final: every later call returns it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/checked_worker.h"
#include "base/status.h"
#include "columnar/duck_database.h"
#include "columnar/table_writer.h"
#include "game/annotation_parts.h"
#include "game/records.h"

namespace tavrik {

struct BatchStoreOptions {
  // Connections appending one batch's annotations side by side (at least 1); twice as many
  // are kept, so one batch appends while the one before commits.
  size_t annotation_connections = 4;
  // A part holds at least this many rows: fewer than a row group would go to the log.
  size_t least_part_rows = 2 * 122880;
  // Every part but the last holds whole row groups of this many rows: a part's commit
  // leaves its last row group part-filled, which takes room of its own in the file.
  size_t row_group_rows = 122880;
  // The games commit once their open transaction holds more than this many.
  size_t games_commit_rows = 122880;
  // Runs after each group of games has committed, while nothing of the store runs (to
  // empty DuckDB's block cache); its failure is the store's.
  std::function<Status()> between_groups;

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

  // Stores one batch: `annotations` appended and committed in turn, `games` appended (and
  // committed when their group is full), both taken over. Returns once the batch's
  // annotations are appended; its games may still be appending and its annotations
  // committing. On failure (an internal error with the message: the games' failure first,
  // then the first one in row order of the annotations' parts, which may be an earlier
  // batch's; a failure that only says another invalidated the database comes after that
  // one) every part in flight has ended and the games not yet committed are rolled back;
  // every later call returns the failure and stores nothing.
  Status store(std::vector<GameRow> games, AnnotationParts annotations);

  // Waits for every annotation commit, then commits the games still open; call once after
  // the last batch.
  Status finish();

  // The annotation list of the last stored batch, emptied (its room is kept, for the
  // caller's next batch); empty when there is none.
  AnnotationParts take_spare_rows() { return std::move(spare_rows_); }
  // The same for the games of a batch stored earlier.
  std::vector<GameRow> take_spare_games() { return std::move(spare_games_); }

 private:
  // One connection appending parts, one at a time, each on a thread of its own.
  struct Lane {
    DuckConnection connection;
    AnnotationsTableWriter writer;
    std::optional<CheckedWorker> thread;  // the part in flight, until joined
  };
  // The order every part commits in, shared by the parts in flight.
  struct CommitOrder {
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t next_part = 0;    // sequence number the next part gets
    uint64_t turn = 0;         // sequence number of the part whose turn it is to commit
    size_t appending = 0;      // parts of the current batch not yet appended
    bool committing = true;    // false after any failure: later parts roll back
    // A batch's parts commit only once the games of the batches before it are appended:
    // parts from `commit_limit` on roll back (those games failed), parts of a batch whose
    // first part is at most `games_through` may commit.
    uint64_t commit_limit = UINT64_MAX;
    uint64_t games_through = 0;
    Status failure;            // the failure of the earliest part that failed
    uint64_t failure_part = UINT64_MAX;

    // Notes the failure of `part`, if any (under `mutex`): the earliest part's, unless that
    // one only says the database was invalidated by another's.
    void note(uint64_t part, Status why);
  };

  // Starts the annotations of one batch on the lanes; the appends are waited for by the
  // caller (wait_appended), the commits by later calls.
  Status start_annotations(const AnnotationParts& rows);
  // Appends, then commits in turn (or rolls back) part `part` of the rows.
  void run_part(Lane& lane, uint64_t part, uint64_t batch_first, const AnnotationParts& rows, size_t first,
                size_t end);
  void wait_appended();
  // Waits for the lane's part, if any; a part that did not end its own way stops the
  // commits and is the failure.
  Status join_lane(Lane& lane);
  // Joins every part in flight: all started parts have committed or rolled back.
  void drain();
  // The failure noted by the parts, if any.
  Status part_failure();
  // The games of one batch, appended in the open games transaction.
  Status append_games(const std::vector<GameRow>& games);
  // Starts appending `games` (which may be none) on a thread of its own, after the batch
  // before; then lets the next batch's annotations commit.
  Status start_games(std::vector<GameRow> games);
  // The games of the batches before part `next` are appended, or have failed.
  void games_done(uint64_t next, const Status& result);
  // Waits for the games in flight; their failure, if any.
  Status join_games();
  Status commit_games();
  void roll_back_games();
  // Ends every part and the games' transaction after a failure, which becomes final.
  Status fail(Status why);

  const DuckDatabase& db_;
  BatchStoreOptions options_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  size_t next_lane_ = 0;
  std::unique_ptr<CommitOrder> order_;
  GamesTableWriter games_;
  std::optional<CheckedWorker> games_thread_;  // appending games_in_flight_
  std::vector<GameRow> games_in_flight_;
  Status games_result_;                        // written by games_thread_
  std::vector<GameRow> spare_games_;
  bool games_open_ = false;      // a games transaction is open
  size_t games_pending_ = 0;     // games appended in it
  AnnotationParts spare_rows_;
  Status failure_;
};

}  // namespace tavrik
