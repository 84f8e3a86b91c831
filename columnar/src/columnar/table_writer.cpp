#include "columnar/table_writer.h"

#include <algorithm>

#include "columnar/annotations_chunk.h"
#include "columnar/games_chunk.h"
#include "columnar/table_schema.h"

namespace tavrik {

namespace {

// Owns one appender; destroys it on every path.
class ScopedAppender {
 public:
  ScopedAppender() = default;
  ScopedAppender(const ScopedAppender&) = delete;
  ScopedAppender& operator=(const ScopedAppender&) = delete;
  ~ScopedAppender() {
    if (appender_ != nullptr) duckdb_appender_destroy(&appender_);
  }

  // nullopt on success, else DuckDB's reason.
  std::optional<std::string> create(duckdb_connection connection, const char* table) {
    if (duckdb_appender_create(connection, nullptr, table, &appender_) == DuckDBSuccess) {
      return std::nullopt;
    }
    std::string why = error();
    duckdb_appender_destroy(&appender_);
    appender_ = nullptr;
    return why;
  }

  duckdb_appender get() const { return appender_; }

  std::string error() const {
    if (appender_ == nullptr) return "no appender";
    duckdb_error_data data = duckdb_appender_error_data(appender_);
    std::string text;
    if (data != nullptr) {
      const char* message = duckdb_error_data_message(data);
      if (message != nullptr) text = message;
      duckdb_destroy_error_data(&data);
    }
    if (text.empty()) text = "unknown DuckDB error";
    return text;
  }

 private:
  duckdb_appender appender_ = nullptr;
};

// Opens the appender and, the first time, checks its columns and makes the chunk.
std::optional<std::string> begin(ScopedAppender& appender, duckdb_connection connection,
                                 const TableSchema& schema, std::unique_ptr<ChunkBuffer>& chunk,
                                 const std::string& create_failed,
                                 const std::string& build_failed) {
  const std::string table(schema.table);
  if (auto why = appender.create(connection, table.c_str())) return create_failed + ": " + *why;
  if (!chunk) {
    if (auto why = check_appender_columns(appender.get(), schema)) {
      return build_failed + ": " + *why;
    }
    chunk = std::make_unique<ChunkBuffer>(appender.get());
  }
  return std::nullopt;
}

std::optional<std::string> finish(ScopedAppender& appender) {
  if (duckdb_appender_flush(appender.get()) == DuckDBError ||
      duckdb_appender_close(appender.get()) == DuckDBError) {
    return "Failed to flush appender: " + appender.error();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> GamesTableWriter::append(duckdb_connection connection,
                                                    std::span<const GameRow> rows) {
  ScopedAppender appender;
  if (auto failure = begin(appender, connection, games_schema(), chunk_,
                           "Failed to create games appender",
                           "Failed to build games RecordBatch")) {
    return failure;
  }
  const size_t step = duckdb_vector_size();
  for (size_t first = 0; first < rows.size(); first += step) {
    const auto part = rows.subspan(first, std::min(step, rows.size() - first));
    if (auto why = fill_games_chunk(chunk_->get(), part)) {
      return "Failed to build games RecordBatch: " + *why;
    }
    if (duckdb_append_data_chunk(appender.get(), chunk_->get()) == DuckDBError) {
      return "Failed to append games batch: " + appender.error();
    }
  }
  return finish(appender);
}

std::optional<std::string> AnnotationsTableWriter::append(duckdb_connection connection,
                                                          std::span<const AnnotationRow> rows) {
  if (std::none_of(rows.begin(), rows.end(), annotation_is_kept)) return std::nullopt;
  ScopedAppender appender;
  if (auto failure = begin(appender, connection, annotations_schema(), chunk_,
                           "Failed to create annotations appender",
                           "Failed to build annotations RecordBatch")) {
    return failure;
  }
  size_t next = 0;
  while (next < rows.size()) {
    if (auto why = fill_annotations_chunk(chunk_->get(), rows, next)) {
      return "Failed to build annotations RecordBatch: " + *why;
    }
    if (duckdb_data_chunk_get_size(chunk_->get()) == 0) break;
    if (duckdb_append_data_chunk(appender.get(), chunk_->get()) == DuckDBError) {
      return "Failed to append annotations batch: " + appender.error();
    }
  }
  return finish(appender);
}

}  // namespace tavrik
