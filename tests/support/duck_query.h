// Reading DuckDB databases back in tests: every cell as DuckDB's text of it, and a database
// file opened with one connection.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "duckdb.h"

namespace tavrik::test {

using Cell = std::optional<std::string>;  // nullopt = SQL NULL
using Rows = std::vector<std::vector<Cell>>;

// Runs `sql` (one query) and returns every cell as DuckDB's text of it (a CAST to VARCHAR
// around the query, so lists and maps read as "[a, b]"); a failing query yields the error
// text in a single cell prefixed with "ERROR: ".
Rows query_rows(duckdb_connection connection, const std::string& sql);
// The first cell, "NULL" for SQL NULL, "<no rows>" when there is none.
std::string query_one(duckdb_connection connection, const std::string& sql);

enum class DuckOpen { kReadWrite, kReadOnly };

// A database file (in memory for an empty path) with one connection; extensions are never
// installed or loaded on the way.
class DuckFile {
 public:
  explicit DuckFile(const std::string& path, DuckOpen mode = DuckOpen::kReadWrite);
  ~DuckFile();
  DuckFile(const DuckFile&) = delete;
  DuckFile& operator=(const DuckFile&) = delete;

  bool ok() const { return connection_ != nullptr; }
  const std::string& open_error() const { return open_error_; }
  duckdb_connection connection() const { return connection_; }
  // As query_rows; a file that did not open yields its error the same way.
  Rows rows(const std::string& sql) const;
  std::string one(const std::string& sql) const;
  // Runs statements whose results are not wanted: empty, or the error text.
  std::string run(const std::string& sql) const;

 private:
  duckdb_database database_ = nullptr;
  duckdb_connection connection_ = nullptr;
  std::string open_error_;
};

}  // namespace tavrik::test
