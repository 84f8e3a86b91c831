// Owning wrappers of the DuckDB C API handles the export uses: prepared statements and
// materialised results (the database itself is a DuckDatabase opened read-only).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/status.h"
#include "duckdb.h"

namespace tavrik {

class DuckResult {
 public:
  DuckResult() { result_ = duckdb_result{}; }
  DuckResult(const DuckResult&) = delete;
  DuckResult& operator=(const DuckResult&) = delete;
  ~DuckResult() { duckdb_destroy_result(&result_); }
  duckdb_result* get() { return &result_; }
  std::string error() { return error_text(duckdb_result_error(&result_)); }
  // After the last fetch (duckdb_fetch_chunk ends with NULL at the end and on an error
  // alike): ok, or the error as an input error.
  Status fetch_status() {
    const char* text = duckdb_result_error(&result_);
    return text == nullptr ? Status::ok() : Status::input_error(error_text(text));
  }
  // DuckDB's error text reduced to its message, its first line: what follows is detail
  // for DuckDB's developers (an internal error's stack trace, for one).
  static std::string error_text(const char* text);

 private:
  duckdb_result result_;
};

class DuckChunk {
 public:
  explicit DuckChunk(duckdb_data_chunk c) : chunk_(c) {}
  DuckChunk(const DuckChunk&) = delete;
  DuckChunk& operator=(const DuckChunk&) = delete;
  ~DuckChunk() {
    if (chunk_) duckdb_destroy_data_chunk(&chunk_);
  }
  duckdb_data_chunk get() const { return chunk_; }
  explicit operator bool() const { return chunk_ != nullptr; }

 private:
  duckdb_data_chunk chunk_;
};

class DuckStatement {
 public:
  // A failure is an input error holding DuckDB's text.
  static Result<DuckStatement> prepare(duckdb_connection connection, const std::string& sql);
  DuckStatement(DuckStatement&& other) noexcept;
  DuckStatement& operator=(DuckStatement&&) = delete;
  ~DuckStatement();

  // Binds the parameters (as signed 64-bit) and runs the statement into `result`, which
  // is materialised: the C API's streaming calls are deprecated, and a result holds one
  // window of game ids at most.
  // A failure holds DuckDB's error.
  Status execute(DuckResult& result, std::optional<int64_t> a = std::nullopt,
                 std::optional<int64_t> b = std::nullopt);

 private:
  DuckStatement() = default;
  duckdb_prepared_statement statement_ = nullptr;
};

}  // namespace tavrik
