/*
 * Runs SQL through DuckDB's C API and hands the cells back as text. A failed query does not throw:
 * its error text takes the place of the data, or follows the rows already read. DuckFile owns a
 * database and its connection; rows and one check ok() first and then pass the query on to
 * query_rows and query_one.
 */
#include "support/duck_query.h"

namespace tavrik::test {

Rows query_rows(duckdb_connection connection, const std::string& sql) {
  Rows rows;
  duckdb_result result;
  // The newline keeps a trailing -- comment in sql from swallowing the closing bracket.
  const std::string texts = "SELECT CAST(COLUMNS(*) AS VARCHAR) FROM (" + sql + "\n)";
  if (duckdb_query(connection, texts.c_str(), &result) == DuckDBError) {
    duckdb_destroy_result(&result);
    // The query's own error rather than one about the wrapping.
    if (duckdb_query(connection, sql.c_str(), &result) == DuckDBError) {
      const char* e = duckdb_result_error(&result);
      rows.push_back({std::string("ERROR: ") + (e ? e : "?")});
    } else {
      // Here sql ran by itself but not as a subquery, as two statements would; its effects have
      // been applied even though an error is returned.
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
        // A null validity mask means the vector holds no NULL.
        if (validity && !duckdb_validity_row_is_valid(validity, r)) {
          row.push_back(std::nullopt);
          continue;
        }
        auto* text = static_cast<duckdb_string_t*>(duckdb_vector_get_data(vector)) + r;
        // Copied by length, before the chunk that owns the text is destroyed.
        row.push_back(std::string(duckdb_string_t_data(text), duckdb_string_t_length(*text)));
      }
      rows.push_back(std::move(row));
    }
    duckdb_destroy_data_chunk(&chunk);
  }
  // A failed fetch ends the loop just as the last chunk does, so the error is looked for here.
  if (const char* e = duckdb_result_error(&result)) rows.push_back({std::string("ERROR: ") + e});
  duckdb_destroy_result(&result);
  return rows;
}

std::string query_one(duckdb_connection connection, const std::string& sql) {
  Rows rows = query_rows(connection, sql);
  if (rows.empty() || rows[0].empty()) return "<no rows>";
  return rows[0][0].value_or("NULL");
}

DuckFile::DuckFile(const std::string& path, DuckOpen mode) {
  duckdb_config config;
  duckdb_create_config(&config);
  if (mode == DuckOpen::kReadOnly) duckdb_set_config(config, "access_mode", "READ_ONLY");
  duckdb_set_config(config, "autoinstall_known_extensions", "false");
  duckdb_set_config(config, "autoload_known_extensions", "false");
  char* error = nullptr;
  const bool opened = duckdb_open_ext(path.empty() ? nullptr : path.c_str(), &database_, config, &error) == DuckDBSuccess;
  duckdb_destroy_config(&config);
  if (!opened) {
    open_error_ = error ? error : "?";
    duckdb_free(error);
    database_ = nullptr;
    return;
  }
  // When only the connection fails, database_ stays set and the destructor still closes it.
  if (duckdb_connect(database_, &connection_) == DuckDBError) {
    open_error_ = "cannot connect";
    connection_ = nullptr;
  }
}

DuckFile::~DuckFile() {
  // The connection goes before the database it belongs to.
  if (connection_) duckdb_disconnect(&connection_);
  if (database_) duckdb_close(&database_);
}

Rows DuckFile::rows(const std::string& sql) const {
  if (!ok()) return {{std::string("ERROR: ") + open_error_}};
  return query_rows(connection_, sql);
}

std::string DuckFile::one(const std::string& sql) const {
  if (!ok()) return "ERROR: " + open_error_;
  return query_one(connection_, sql);
}

// Unlike rows and one, this returns the error without the "ERROR: " prefix. The text is copied
// before the result that owns it is destroyed.
std::string DuckFile::run(const std::string& sql) const {
  if (!ok()) return open_error_;
  duckdb_result result;
  std::string error;
  if (duckdb_query(connection_, sql.c_str(), &result) == DuckDBError) {
    const char* e = duckdb_result_error(&result);
    error = e ? e : "?";
  }
  duckdb_destroy_result(&result);
  return error;
}

}  // namespace tavrik::test
