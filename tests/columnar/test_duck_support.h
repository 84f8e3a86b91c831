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

// Runs `sql` (one query) and returns every cell as DuckDB's text of it (a CAST to VARCHAR
// around the query, so lists and maps read as "[a, b]"); a failing query yields the error
// text in a single cell prefixed with "ERROR: ".
inline Rows query_rows(duckdb_connection connection, const std::string& sql) {
  Rows rows;
  duckdb_result result;
  const std::string texts = "SELECT CAST(COLUMNS(*) AS VARCHAR) FROM (" + sql + "\n)";
  if (duckdb_query(connection, texts.c_str(), &result) == DuckDBError) {
    duckdb_destroy_result(&result);
    // The query's own error rather than one about the wrapping.
    if (duckdb_query(connection, sql.c_str(), &result) == DuckDBError) {
      const char* e = duckdb_result_error(&result);
      rows.push_back({std::string("ERROR: ") + (e ? e : "?")});
    } else {
      rows.push_back({"ERROR: not a single query: " + sql});
    }
    duckdb_destroy_result(&result);
    return rows;
  }
  const idx_t columns = duckdb_column_count(&result);
  while (duckdb_data_chunk chunk = duckdb_fetch_chunk(result)) {
    const idx_t count = duckdb_data_chunk_get_size(chunk);
    for (idx_t r = 0; r < count; ++r) {
      std::vector<Cell> row;
      for (idx_t c = 0; c < columns; ++c) {
        duckdb_vector vector = duckdb_data_chunk_get_vector(chunk, c);
        uint64_t* validity = duckdb_vector_get_validity(vector);
        if (validity && !duckdb_validity_row_is_valid(validity, r)) {
          row.push_back(std::nullopt);
          continue;
        }
        auto* text = static_cast<duckdb_string_t*>(duckdb_vector_get_data(vector)) + r;
        row.push_back(std::string(duckdb_string_t_data(text), duckdb_string_t_length(*text)));
      }
      rows.push_back(std::move(row));
    }
    duckdb_destroy_data_chunk(&chunk);
  }
  if (const char* e = duckdb_result_error(&result)) rows.push_back({std::string("ERROR: ") + e});
  duckdb_destroy_result(&result);
  return rows;
}

inline std::string query_one(duckdb_connection connection, const std::string& sql) {
  Rows rows = query_rows(connection, sql);
  if (rows.empty() || rows[0].empty()) return "<no rows>";
  return rows[0][0].value_or("NULL");
}

}  // namespace tavrik::testing_support
