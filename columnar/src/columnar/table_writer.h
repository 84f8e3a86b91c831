// Storing the rows of one batch in `games` or `annotations`: a fresh appender per batch,
// the rows as data chunks of at most duckdb_vector_size() rows, exactly one flush. The
// appender's columns are checked against the table layout once, on first use.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/status.h"
#include "columnar/appender_columns.h"
#include "duckdb.h"
#include "game/annotation_parts.h"
#include "game/records.h"

namespace tavrik {

class GamesTableWriter {
 public:
  // `rows` must not be empty. A failure is an internal error with the whole message, such
  // as "Failed to append games batch: {DuckDB's error}". After a failure nothing of the batch
  // that was not flushed is stored.
  Status append(duckdb_connection connection, std::span<const GameRow> rows);

 private:
  std::unique_ptr<ChunkBuffer> chunk_;
};

class AnnotationsTableWriter {
 public:
  // Stores the rows [first, end) that hold something; when none does, no appender is
  // created. Same result as GamesTableWriter::append.
  // Indexes count the parts' rows as one list.
  Status append(duckdb_connection connection, const AnnotationParts& rows, size_t first, size_t end);
  Status append(duckdb_connection connection, const AnnotationParts& rows) {
    return append(connection, rows, 0, rows.size());
  }
  Status append(duckdb_connection connection, const AnnotationRows& rows, size_t first, size_t end) {
    return append(connection, AnnotationParts::view_of(rows), first, end);
  }
  Status append(duckdb_connection connection, const AnnotationRows& rows) {
    return append(connection, rows, 0, rows.size());
  }

 private:
  std::unique_ptr<ChunkBuffer> chunk_;
};

}  // namespace tavrik
