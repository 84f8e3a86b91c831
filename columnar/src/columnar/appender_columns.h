// Checking an appender's column types against a table layout, and the reusable data chunk
// built from those types.
#pragma once

#include <optional>
#include <string>

#include "base/status.h"
#include "columnar/table_schema.h"
#include "duckdb.h"

namespace tavrik {

// Ok when the appender has exactly the layout's columns with its types (nested types
// included); else an internal error describing the first difference.
Status check_appender_columns(duckdb_appender appender, const TableSchema& schema);

// A data chunk typed from an appender's columns, reused chunk after chunk (reset between
// uses). Holds at most duckdb_vector_size() rows. No chunk (get() is null) when DuckDB has
// no memory for it or for a column's type.
class ChunkBuffer {
 public:
  explicit ChunkBuffer(duckdb_appender appender);
  ChunkBuffer(const ChunkBuffer&) = delete;
  ChunkBuffer& operator=(const ChunkBuffer&) = delete;
  ~ChunkBuffer();

  duckdb_data_chunk get() const { return chunk_; }

 private:
  duckdb_data_chunk chunk_ = nullptr;
};

}  // namespace tavrik
