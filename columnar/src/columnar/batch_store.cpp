#include "columnar/batch_store.h"

#include <exception>
#include <span>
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

// Runs `beside` on a helper thread while `here` runs on this one (`beside` first, here,
// when no thread can be started) and returns once both are done. What `beside` throws
// becomes its failure, with `context` before the message.
template <typename Beside, typename Here>
void run_beside(Status& beside_failure, const char* context, Beside&& beside, Here&& here) {
  auto guarded = [&] {
    try {
      beside_failure = beside();
    } catch (const std::exception& e) {
      beside_failure = Status::internal_error(std::string(context) + ": " + e.what());
    }
  };
  Result<CheckedWorker> helper = CheckedWorker::start(guarded);
  if (!helper) guarded();
  here();
  if (helper) {
    if (Status joined = helper->join(std::string(context) + ": helper thread panicked"); !joined.is_ok()) {
      beside_failure = joined;
    }
  }
}

}  // namespace

BatchStore::BatchStore(const DuckDatabase& db) : db_(db) {}

Status BatchStore::store_annotations(const AnnotationRows& rows) {
  if (rows.size() >= kSplitRows && !third_) third_ = db_.connect_again();
  if (rows.size() < kSplitRows || !third_) return notes_.append(second_->get(), rows);

  const size_t half = rows.size() / 2;
  const duckdb_connection first = second_->get();
  const duckdb_connection other = third_->get();
  if (Status why = run(first, "BEGIN TRANSACTION"); !why.is_ok()) {
    return with_context("Failed to append annotations batch", why);
  }
  if (Status why = run(other, "BEGIN TRANSACTION"); !why.is_ok()) {
    (void)run(first, "ROLLBACK");
    return with_context("Failed to append annotations batch", why);
  }
  Status second_failure;
  Status first_failure;
  run_beside(
      second_failure, "Failed to append annotations batch",
      [&] { return second_half_notes_.append(other, rows, half, rows.size()); },
      [&] { first_failure = notes_.append(first, rows, 0, half); });

  // The first half commits before the second; after any failure nothing more commits.
  Status failure = first_failure;
  if (failure.is_ok()) {
    if (Status why = run(first, "COMMIT"); !why.is_ok()) {
      failure = with_context("Failed to commit annotations batch", why);
    }
  } else {
    (void)run(first, "ROLLBACK");
  }
  if (failure.is_ok()) failure = second_failure;
  if (failure.is_ok()) {
    if (Status why = run(other, "COMMIT"); !why.is_ok()) {
      failure = with_context("Failed to commit annotations batch", why);
    }
  } else {
    (void)run(other, "ROLLBACK");
  }
  return failure;
}

Status BatchStore::append_games(const std::vector<GameRow>& games) {
  const duckdb_connection connection = db_.connection();
  if (Status why = run(connection, "BEGIN TRANSACTION"); !why.is_ok()) {
    return with_context("Failed to append games batch", why);
  }
  Status failure;
  try {
    failure = games_.append(connection, games);
  } catch (const std::exception& e) {
    // Caught here: the annotations' thread may still be running.
    failure = Status::internal_error(std::string("Failed to append games batch: ") + e.what());
  }
  if (!failure.is_ok()) (void)run(connection, "ROLLBACK");
  return failure;
}

Status BatchStore::store(const std::vector<GameRow>& games, AnnotationRows annotations) {
  if (!failure_.is_ok()) return failure_;
  if (!second_) {
    second_ = db_.connect_again();
    if (!second_) {
      failure_ = Status::internal_error("Failed to create annotations appender: cannot open a second connection");
      return failure_;
    }
  }
  Status notes_failure;
  Status games_failure;
  if (!games.empty() && !annotations.empty()) {
    run_beside(
        notes_failure, "Failed to append annotations batch", [&] { return store_annotations(annotations); },
        [&] { games_failure = append_games(games); });
  } else if (!annotations.empty()) {
    notes_failure = store_annotations(annotations);
  } else if (!games.empty()) {
    games_failure = append_games(games);
  }

  // The games commit only after their annotations have.
  if (!games.empty() && games_failure.is_ok()) {
    if (!notes_failure.is_ok()) {
      (void)run(db_.connection(), "ROLLBACK");
    } else if (Status why = run(db_.connection(), "COMMIT"); !why.is_ok()) {
      games_failure = with_context("Failed to commit games batch", why);
    }
  }
  annotations.clear();
  spare_rows_ = std::move(annotations);
  failure_ = !games_failure.is_ok() ? games_failure : notes_failure;
  return failure_;
}

}  // namespace tavrik
