#include "columnar/batch_store.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

#include "base/checked_worker.h"

namespace tavrik {

namespace {

// Runs one statement on a connection; a failure holds DuckDB's error.
Status run(duckdb_connection connection, const char* sql) {
  duckdb_result result;
  Status status;
  if (duckdb_query(connection, sql, &result) == DuckDBError) {
    const char* message = duckdb_result_error(&result);
    status = Status::internal_error(message != nullptr ? message : "unknown DuckDB error");
  }
  duckdb_destroy_result(&result);
  return status;
}

// `why` with `context` put before its message.
Status with_context(const char* context, const Status& why) {
  return Status::internal_error(std::string(context) + ": " + why.message());
}

// Runs every task at once, the first on this thread, the others on helper threads, and
// returns once all are done. A task whose thread cannot be started runs here after the
// first, in order (so a task may wait for those before it). What a task throws becomes its
// failure, with `context` before the message.
std::vector<Status> run_side_by_side(std::vector<std::function<Status()>>& tasks, const char* context) {
  std::vector<Status> results(tasks.size());
  auto guarded = [&](size_t i) {
    try {
      results[i] = tasks[i]();
    } catch (const std::exception& e) {
      results[i] = Status::internal_error(std::string(context) + ": " + e.what());
    }
  };
  std::vector<std::optional<CheckedWorker>> helpers(tasks.size());
  for (size_t i = 1; i < tasks.size(); ++i) {
    Result<CheckedWorker> helper = CheckedWorker::start([&guarded, i] { guarded(i); });
    if (helper) helpers[i] = std::move(*helper);
  }
  if (!tasks.empty()) guarded(0);
  for (size_t i = 1; i < tasks.size(); ++i) {
    if (!helpers[i]) guarded(i);
  }
  for (size_t i = 1; i < tasks.size(); ++i) {
    if (!helpers[i]) continue;
    if (Status joined = helpers[i]->join(std::string(context) + ": helper thread panicked"); !joined.is_ok()) {
      results[i] = joined;
    }
  }
  return results;
}

// Row groups per part, `groups` in all: one more for each later part when there are
// enough, so the parts finish appending one after the other and each commits (in order)
// while the later ones are still appending.
std::vector<size_t> part_groups(size_t groups, size_t n) {
  const size_t stagger = n * (n - 1) / 2;
  const bool staggered = groups >= stagger + n;
  const size_t spread = staggered ? groups - stagger : groups;
  std::vector<size_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = spread / n + (i < spread % n ? 1 : 0) + (staggered ? i : 0);
  return out;
}

}  // namespace

BatchStore::BatchStore(const DuckDatabase& db, BatchStoreOptions options) : db_(db), options_(options) {
  options_.annotation_connections = std::max<size_t>(1, options_.annotation_connections);
  options_.least_part_rows = std::max<size_t>(1, options_.least_part_rows);
  options_.row_group_rows = std::max<size_t>(1, options_.row_group_rows);
  // Connected now, while the first batch is still being read; one that fails is tried
  // again when a batch needs it.
  for (size_t i = 0; i < options_.annotation_connections; ++i) {
    std::optional<DuckConnection> more = db_.connect_again();
    if (!more) break;
    note_connections_.push_back(std::move(*more));
    note_writers_.emplace_back();
  }
}

BatchStore::~BatchStore() { roll_back_games(); }

void BatchStore::roll_back_games() {
  if (games_open_) (void)run(db_.connection(), "ROLLBACK");
  games_open_ = false;
  games_pending_ = 0;
}

Status BatchStore::commit_games() {
  if (!games_open_) return Status::ok();
  games_open_ = false;
  games_pending_ = 0;
  if (Status why = run(db_.connection(), "COMMIT"); !why.is_ok()) {
    return with_context("Failed to commit games batch", why);
  }
  return Status::ok();
}

Status BatchStore::store_annotations(const AnnotationParts& rows) {
  const size_t parts =
      std::clamp<size_t>(rows.size() / options_.least_part_rows, 1, options_.annotation_connections);
  while (note_connections_.size() < parts) {
    std::optional<DuckConnection> more = db_.connect_again();
    if (!more) {
      if (note_connections_.empty()) {
        return Status::internal_error("Failed to create annotations appender: cannot open a second connection");
      }
      break;  // fewer parts, then
    }
    note_connections_.push_back(std::move(*more));
    note_writers_.emplace_back();
  }
  // Parts of whole row groups, the last one taking the rest.
  const size_t groups = (rows.size() + options_.row_group_rows - 1) / options_.row_group_rows;
  const size_t n = std::min({parts, note_connections_.size(), groups});
  if (n <= 1) return note_writers_[0].append(note_connections_[0].get(), rows);

  for (size_t i = 0; i < n; ++i) {
    if (Status why = run(note_connections_[i].get(), "BEGIN TRANSACTION"); !why.is_ok()) {
      for (size_t k = 0; k < i; ++k) (void)run(note_connections_[k].get(), "ROLLBACK");
      return with_context("Failed to append annotations batch", why);
    }
  }
  // Each part commits as soon as it is appended and the part before it has committed; after
  // any failure nothing more commits.
  std::mutex turn_mutex;
  std::condition_variable turn_changed;
  size_t turn = 0;
  bool committing = true;
  std::vector<std::function<Status()>> tasks;
  const std::vector<size_t> sizes = part_groups(groups, n);
  size_t first = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t end = i + 1 == n ? rows.size() : std::min(rows.size(), first + sizes[i] * options_.row_group_rows);
    tasks.emplace_back([&, i, first, end] {
      Status result;
      try {
        result = note_writers_[i].append(note_connections_[i].get(), rows, first, end);
      } catch (const std::exception& e) {
        result = Status::internal_error(std::string("Failed to append annotations batch: ") + e.what());
      } catch (...) {
        result = Status::internal_error("Failed to append annotations batch");
      }
      std::unique_lock lock(turn_mutex);
      turn_changed.wait(lock, [&] { return turn == i; });
      // The turn passes on however this part ends, or the later ones would wait forever.
      struct PassTurn {
        size_t& turn;
        bool& committing;
        std::condition_variable& changed;
        bool ok = false;
        ~PassTurn() {
          if (!ok) committing = false;
          ++turn;
          changed.notify_all();
        }
      } pass{turn, committing, turn_changed};
      const duckdb_connection connection = note_connections_[i].get();
      if (committing && result.is_ok()) {
        if (Status why = run(connection, "COMMIT"); !why.is_ok()) {
          result = with_context("Failed to commit annotations batch", why);
        }
      } else {
        (void)run(connection, "ROLLBACK");
      }
      pass.ok = result.is_ok();
      return result;
    });
    first = end;
  }
  // The first failure in the parts' order.
  for (const Status& result : run_side_by_side(tasks, "Failed to append annotations batch")) {
    if (!result.is_ok()) return result;
  }
  return Status::ok();
}

Status BatchStore::append_games(const std::vector<GameRow>& games) {
  const duckdb_connection connection = db_.connection();
  if (!games_open_) {
    if (Status why = run(connection, "BEGIN TRANSACTION"); !why.is_ok()) {
      return with_context("Failed to append games batch", why);
    }
    games_open_ = true;
  }
  Status failure;
  try {
    failure = games_.append(connection, games);
  } catch (const std::exception& e) {
    // Caught here: the annotations' threads may still be running.
    failure = Status::internal_error(std::string("Failed to append games batch: ") + e.what());
  }
  if (failure.is_ok()) games_pending_ += games.size();
  return failure;
}

Status BatchStore::store(const std::vector<GameRow>& games, AnnotationParts annotations) {
  if (!failure_.is_ok()) return failure_;
  Status notes_failure;
  Status games_failure;
  if (!games.empty() && !annotations.empty()) {
    std::vector<std::function<Status()>> tasks;
    tasks.emplace_back([&] { return append_games(games); });
    tasks.emplace_back([&] { return store_annotations(annotations); });
    const std::vector<Status> done = run_side_by_side(tasks, "Failed to append annotations batch");
    games_failure = done[0];
    notes_failure = done[1];
  } else if (!annotations.empty()) {
    notes_failure = store_annotations(annotations);
  } else if (!games.empty()) {
    games_failure = append_games(games);
  }

  // The games commit only after their annotations have.
  failure_ = !games_failure.is_ok() ? games_failure : notes_failure;
  if (!failure_.is_ok()) {
    roll_back_games();
  } else if (games_pending_ > options_.games_commit_rows) {
    failure_ = commit_games();
  }
  annotations.clear();
  spare_rows_ = std::move(annotations);
  return failure_;
}

Status BatchStore::finish() {
  if (!failure_.is_ok()) return failure_;
  failure_ = commit_games();
  return failure_;
}

}  // namespace tavrik
