#include "columnar/batch_store.h"

#include <exception>
#include <span>
#include <system_error>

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

BatchStore::~BatchStore() { finish(); }

std::optional<std::string> BatchStore::finish() {
  if (pending_.joinable()) pending_.join();
  pending_rows_.clear();
  return pending_failure_;
}

std::optional<std::string> BatchStore::store(const std::vector<GameRow>& games,
                                             std::vector<AnnotationRow> annotations) {
  // While the helper thread runs it may be writing pending_failure_: read it only once joined.
  if (!pending_.joinable() && pending_failure_) return pending_failure_;
  if (!games.empty()) {
    if (auto failure = games_.append(db_.connection(), games)) {
      finish();  // let the previous batch's annotations land
      return failure;
    }
  }
  if (auto failure = finish()) return failure;
  if (!second_) {
    second_ = db_.connect_again();
    if (!second_) return "Failed to create annotations appender: cannot open a second connection";
  }
  spare_rows_ = std::move(pending_rows_);  // stored and emptied by finish()
  spare_rows_.clear();
  pending_rows_ = std::move(annotations);
  try {
    pending_ = std::thread([this] {
      try {
        pending_failure_ = store_annotations(pending_rows_);
      } catch (const std::exception& e) {
        pending_failure_ = std::string("Failed to append annotations batch: ") + e.what();
      }
    });
  } catch (const std::system_error&) {
    // No thread to spare: store them here.
    pending_failure_ = store_annotations(pending_rows_);
    return pending_failure_;
  }
  return std::nullopt;
}

}  // namespace tavrik
