/*
 * Prepares and runs DuckDB statements, turning the library's failures into short input errors. A
 * prepared statement moves into its owner and can then be executed again with other parameters.
 */
#include "columnar/duckdb_handles.h"

#include <string_view>
#include <utility>

namespace tavrik {

std::string DuckResult::error_text(const char* text) {
  if (text == nullptr || *text == '\0') return "unknown DuckDB error";
  const std::string_view all(text);
  return std::string(all.substr(0, all.find('\n')));
}

Result<DuckStatement> DuckStatement::prepare(duckdb_connection connection, const std::string& sql) {
  DuckStatement s;
  if (duckdb_prepare(connection, sql.c_str(), &s.statement_) == DuckDBError) {
    // The text is copied before `s` goes out of scope, which destroys the handle that a failed
    // prepare also leaves behind.
    return Status::input_error(DuckResult::error_text(duckdb_prepare_error(s.statement_)));
  }
  return Result<DuckStatement>(std::move(s));
}

// Emptying the source leaves one owner, so the handle is destroyed once.
DuckStatement::DuckStatement(DuckStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

DuckStatement::~DuckStatement() {
  if (statement_) duckdb_destroy_prepare(&statement_);
}

Status DuckStatement::execute(DuckResult& result, std::optional<int64_t> a, std::optional<int64_t> b) {
  if (a && duckdb_bind_int64(statement_, 1, *a) == DuckDBError) return Status::input_error("cannot bind parameter 1");
  if (b && duckdb_bind_int64(statement_, 2, *b) == DuckDBError) return Status::input_error("cannot bind parameter 2");
  if (duckdb_execute_prepared(statement_, result.get()) == DuckDBError) return Status::input_error(result.error());
  return Status::ok();
}

}  // namespace tavrik
