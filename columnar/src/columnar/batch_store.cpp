#include "columnar/batch_store.h"

#include <exception>
#include <span>
#include <system_error>
#include <thread>

namespace tavrik {

namespace {

// Runs one statement on a connection; nullopt on success, else DuckDB's error.
std::optional<std::string> run(duckdb_connection connection, const char* sql) {
  duckdb_result result;
  std::optional<std::string> error;
  if (duckdb_query(connection, sql, &result) == DuckDBError) {
    const char* message = duckdb_result_error(&result);
    error = message != nullptr ? message : "unknown DuckDB error";
  }
  duckdb_destroy_result(&result);
  return error;
}

}  // namespace

BatchStore::BatchStore(const DuckDatabase& db) : db_(db) {}

std::optional<std::string> BatchStore::store_annotations(const std::vector<AnnotationRow>& rows) {
  if (rows.size() >= kSplitRows && !third_) third_ = db_.connect_again();
  if (rows.size() < kSplitRows || !third_) return notes_.append(second_->get(), rows);

  const std::span<const AnnotationRow> all(rows);
  const size_t half = rows.size() / 2;
  const duckdb_connection first = second_->get();
  const duckdb_connection other = third_->get();
  if (auto why = run(first, "BEGIN TRANSACTION")) return "Failed to append annotations batch: " + *why;
  if (auto why = run(other, "BEGIN TRANSACTION")) {
    run(first, "ROLLBACK");
    return "Failed to append annotations batch: " + *why;
  }
  std::optional<std::string> second_failure;
  std::thread helper;
  try {
    helper = std::thread([&] {
      try {
        second_failure = second_half_notes_.append(other, all.subspan(half));
      } catch (const std::exception& e) {
        second_failure = std::string("Failed to append annotations batch: ") + e.what();
      }
    });
  } catch (const std::system_error&) {
    second_failure = second_half_notes_.append(other, all.subspan(half));
  }
  std::optional<std::string> first_failure = notes_.append(first, all.first(half));
  if (helper.joinable()) helper.join();

  // The first half commits before the second; after any failure nothing more commits.
  std::optional<std::string> failure = first_failure;
  if (!failure) {
    if (auto why = run(first, "COMMIT")) failure = "Failed to commit annotations batch: " + *why;
  } else {
    run(first, "ROLLBACK");
  }
  if (!failure) failure = second_failure;
  if (!failure) {
    if (auto why = run(other, "COMMIT")) failure = "Failed to commit annotations batch: " + *why;
  } else {
    run(other, "ROLLBACK");
  }
  return failure;
}

std::optional<std::string> BatchStore::append_games(const std::vector<GameRow>& games) {
  const duckdb_connection connection = db_.connection();
  if (auto why = run(connection, "BEGIN TRANSACTION")) return "Failed to append games batch: " + *why;
  std::optional<std::string> failure;
  try {
    failure = games_.append(connection, games);
  } catch (const std::exception& e) {
    // Caught here: the annotations' thread may still be running.
    failure = std::string("Failed to append games batch: ") + e.what();
  }
  if (failure) run(connection, "ROLLBACK");
  return failure;
}

std::optional<std::string> BatchStore::store(const std::vector<GameRow>& games,
                                             std::vector<AnnotationRow> annotations) {
  if (failure_) return failure_;
  if (!second_) {
    second_ = db_.connect_again();
    if (!second_) {
      failure_ = "Failed to create annotations appender: cannot open a second connection";
      return failure_;
    }
  }
  std::optional<std::string> notes_failure;
  std::optional<std::string> games_failure;
  if (!games.empty() && !annotations.empty()) {
    std::thread helper;
    try {
      helper = std::thread([&] {
        try {
          notes_failure = store_annotations(annotations);
        } catch (const std::exception& e) {
          notes_failure = std::string("Failed to append annotations batch: ") + e.what();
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
  if (!games.empty() && !games_failure) {
    if (notes_failure) {
      run(db_.connection(), "ROLLBACK");
    } else if (auto why = run(db_.connection(), "COMMIT")) {
      games_failure = "Failed to commit games batch: " + *why;
    }
  }
  annotations.clear();
  spare_rows_ = std::move(annotations);
  failure_ = games_failure ? games_failure : notes_failure;
  return failure_;
}

}  // namespace tavrik
