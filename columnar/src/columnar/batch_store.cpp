#include "columnar/batch_store.h"

#include <exception>
#include <span>
#include <system_error>
#include <thread>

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

}  // namespace

BatchStore::BatchStore(const DuckDatabase& db) : db_(db) {}

Status BatchStore::store_annotations(const std::vector<AnnotationRow>& rows) {
  if (rows.size() >= kSplitRows && !third_) third_ = db_.connect_again();
  if (rows.size() < kSplitRows || !third_) return notes_.append(second_->get(), rows);

  const std::span<const AnnotationRow> all(rows);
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
  std::thread helper;
  try {
    helper = std::thread([&] {
      try {
        second_failure = second_half_notes_.append(other, all.subspan(half));
      } catch (const std::exception& e) {
        second_failure = Status::internal_error(std::string("Failed to append annotations batch: ") + e.what());
      }
    });
  } catch (const std::system_error&) {
    second_failure = second_half_notes_.append(other, all.subspan(half));
  }
  Status first_failure = notes_.append(first, all.first(half));
  if (helper.joinable()) helper.join();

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

Status BatchStore::store(const std::vector<GameRow>& games, std::vector<AnnotationRow> annotations) {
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
    std::thread helper;
    try {
      helper = std::thread([&] {
        try {
          notes_failure = store_annotations(annotations);
        } catch (const std::exception& e) {
          notes_failure = Status::internal_error(std::string("Failed to append annotations batch: ") + e.what());
        }
      });
    } catch (const std::system_error&) {
      // No thread to spare: the annotations first, here.
      notes_failure = store_annotations(annotations);
    }
    games_failure = append_games(games);
    if (helper.joinable()) helper.join();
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
