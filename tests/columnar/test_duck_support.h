// Test helpers: scratch folders and reading query results back as texts.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "duckdb.h"

namespace tavrik::testing_support {

// A fresh folder under the temporary directory, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrik-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

using Cell = std::optional<std::string>;  // nullopt = SQL NULL
using Rows = std::vector<std::vector<Cell>>;

// Runs `sql` and returns every cell cast to text; a failing query yields the error text in a
// single cell prefixed with "ERROR: ".
inline Rows query_rows(duckdb_connection connection, const std::string& sql) {
  duckdb_result result;
  Rows rows;
  if (duckdb_query(connection, sql.c_str(), &result) == DuckDBError) {
    const char* e = duckdb_result_error(&result);
    rows.push_back({std::string("ERROR: ") + (e ? e : "?")});
    duckdb_destroy_result(&result);
    return rows;
  }
  const idx_t columns = duckdb_column_count(&result);
  const idx_t count = duckdb_row_count(&result);
  for (idx_t r = 0; r < count; ++r) {
    std::vector<Cell> row;
    for (idx_t c = 0; c < columns; ++c) {
      if (duckdb_value_is_null(&result, c, r)) {
        row.push_back(std::nullopt);
      } else {
        // Nested values do not convert here: cast them to VARCHAR in the query.
        char* text = duckdb_value_varchar(&result, c, r);
        row.push_back(std::string(text != nullptr ? text : "<not text: cast in SQL>"));
        if (text != nullptr) duckdb_free(text);
      }
    }
    rows.push_back(std::move(row));
  }
  duckdb_destroy_result(&result);
  return rows;
}

inline std::string query_one(duckdb_connection connection, const std::string& sql) {
  Rows rows = query_rows(connection, sql);
  if (rows.empty() || rows[0].empty()) return "<no rows>";
  return rows[0][0].value_or("NULL");
}

}  // namespace tavrik::testing_support
