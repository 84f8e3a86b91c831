/*
 * Owns DuckDB's C handles, so that leaving a scope on any path releases them. A connection is
 * opened first, and statements are prepared on its raw handle and then executed with bound
 * parameters. Failures come back as text: through the error argument where an object is being
 * made, as the returned string where something is executed.
 */
#include "export/duckdb_handles.h"

#include <utility>

namespace tavrik {

std::optional<DuckConnection> DuckConnection::open_read_only(const std::string& path, std::string& error) {
  duckdb_config config = nullptr;
  if (duckdb_create_config(&config) == DuckDBError) {
    error = "cannot create a DuckDB configuration";
    return std::nullopt;
  }
  // The database is opened without write access, and DuckDB may not install or load extensions by
  // itself.
  const char* settings[][2] = {{"access_mode", "READ_ONLY"},
                               {"autoinstall_known_extensions", "false"},
                               {"autoload_known_extensions", "false"}};
  for (const auto& s : settings) {
    if (duckdb_set_config(config, s[0], s[1]) == DuckDBError) {
      duckdb_destroy_config(&config);
      error = std::string("cannot set DuckDB option ") + s[0];
      return std::nullopt;
    }
  }
  // From here the local object owns what is opened, so a failed connect below still closes the
  // database in the destructor.
  DuckConnection c;
  char* open_error = nullptr;
  const duckdb_state state = duckdb_open_ext(path.c_str(), &c.database_, config, &open_error);
  // The open does not take over the configuration, so it is destroyed here whether the open
  // succeeded or not.
  duckdb_destroy_config(&config);
  if (state == DuckDBError) {
    error = DuckResult::error_text(open_error);
    if (open_error) duckdb_free(open_error);
    c.database_ = nullptr;
    return std::nullopt;
  }
  if (duckdb_connect(c.database_, &c.connection_) == DuckDBError) {
    error = "cannot connect to the database";
    return std::nullopt;
  }
  return c;
}

// The source is left with null handles, which its destructor skips; otherwise both objects would
// close the same ones.
DuckConnection::DuckConnection(DuckConnection&& other) noexcept
    : database_(std::exchange(other.database_, nullptr)), connection_(std::exchange(other.connection_, nullptr)) {}

DuckConnection::~DuckConnection() {
  // The connection belongs to the database and has to go first.
  if (connection_) duckdb_disconnect(&connection_);
  if (database_) duckdb_close(&database_);
}

std::optional<std::string> DuckConnection::execute(const std::string& sql) {
  DuckResult result;
  if (duckdb_query(connection_, sql.c_str(), result.get()) == DuckDBError) return result.error();
  return std::nullopt;
}

std::optional<DuckStatement> DuckStatement::prepare(duckdb_connection connection, const std::string& sql,
                                                    std::string& error) {
  DuckStatement s;
  if (duckdb_prepare(connection, sql.c_str(), &s.statement_) == DuckDBError) {
    // A failed prepare still leaves a statement, which holds the message. The text is taken before
    // the return destroys that statement.
    error = DuckResult::error_text(duckdb_prepare_error(s.statement_));
    return std::nullopt;
  }
  return s;
}

DuckStatement::DuckStatement(DuckStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

DuckStatement::~DuckStatement() {
  if (statement_) duckdb_destroy_prepare(&statement_);
}

std::optional<std::string> DuckStatement::execute(DuckResult& result, std::optional<int64_t> a,
                                                  std::optional<int64_t> b) {
  // Parameters are numbered from 1, and an absent value is not bound, so one method serves
  // statements with none, one or two.
  if (a && duckdb_bind_int64(statement_, 1, *a) == DuckDBError) return std::string("cannot bind parameter 1");
  if (b && duckdb_bind_int64(statement_, 2, *b) == DuckDBError) return std::string("cannot bind parameter 2");
  if (duckdb_execute_prepared(statement_, result.get()) == DuckDBError) return result.error();
  return std::nullopt;
}

std::optional<std::string> DuckStatement::execute_streaming(DuckResult& result, int64_t a, int64_t b) {
  if (duckdb_bind_int64(statement_, 1, a) == DuckDBError) return std::string("cannot bind parameter 1");
  if (duckdb_bind_int64(statement_, 2, b) == DuckDBError) return std::string("cannot bind parameter 2");
  // Rows are produced as the caller fetches them, so the connection must not run another query
  // until the result is finished with.
  if (duckdb_execute_prepared_streaming(statement_, result.get()) == DuckDBError) return result.error();
  return std::nullopt;
}

}  // namespace tavrik
