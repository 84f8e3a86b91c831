// One open DuckDB database file with its connection, closed together. Move-only: a file
// must be opened at most once per process (a second open of the same file silently loses
// data), so the owner hands this object on instead of reopening.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "duckdb.h"

namespace tavrik {

enum class DuckAccess { kReadWrite, kReadOnly };

// Whether a database's handles may still be closed. Once a transaction on one of them
// could not be rolled back, DuckDB would try again when its connection is closed, and on a
// database that a failed write has invalidated that throws from a destructor and ends the
// process (DuckDB 1.4.4 fails such roll-backs after a write of the file failed). From then
// on no handle of that database is closed: each is kept, reachable, until the process ends
// (which such a failure is followed by).
using DuckKeptHandles = std::shared_ptr<std::atomic<bool>>;

// A further connection to an open database, for work on another thread (a connection runs
// one query at a time). Must be closed before its database.
class DuckConnection {
 public:
  DuckConnection() = default;
  DuckConnection(duckdb_connection c, DuckKeptHandles kept)
      : connection_(c), kept_(std::move(kept)) {}
  DuckConnection(DuckConnection&& other) noexcept;
  DuckConnection& operator=(DuckConnection&& other) noexcept;
  DuckConnection(const DuckConnection&) = delete;
  DuckConnection& operator=(const DuckConnection&) = delete;
  ~DuckConnection();

  duckdb_connection get() const { return connection_; }

  // Ends the open transaction; a failure holds DuckDB's error. Unless it says there was no
  // transaction to end, no handle of the database is closed any more (DuckKeptHandles).
  Status roll_back();

 private:
  duckdb_connection connection_ = nullptr;
  DuckKeptHandles kept_;
};

class DuckDatabase {
 public:
  DuckDatabase() = default;
  DuckDatabase(DuckDatabase&& other) noexcept;
  DuckDatabase& operator=(DuckDatabase&& other) noexcept;
  DuckDatabase(const DuckDatabase&) = delete;
  DuckDatabase& operator=(const DuckDatabase&) = delete;
  ~DuckDatabase();

  // Opens (read-write: creates when missing) and connects. Extension auto-install and
  // auto-load are always off: DuckDB would otherwise fetch code from the network for some
  // paths (one beginning "md:"). A failure is an internal error holding DuckDB's text alone,
  // for the caller to name the file.
  static Result<DuckDatabase> open(const std::string& path, DuckAccess access);
  // The same, read-write, for a file whose new tables get row groups of `rows` rows instead
  // of DuckDB's 122880 (written in the storage format of DuckDB 1.2, which every later
  // version reads). The file is attached to an in-memory instance and made the default
  // database of every connection.
  static Result<DuckDatabase> open_with_row_groups(const std::string& path, size_t rows);

  // Rows per row group of the tables this program creates.
  size_t row_group_size() const { return row_group_size_; }

  duckdb_connection connection() const { return connection_; }
  bool is_open() const { return database_ != nullptr; }

  // Runs one statement and discards its result. A failure is an internal error holding
  // DuckDB's error.
  Status execute(std::string_view sql) const;

  // Ends the open transaction of connection(), as DuckConnection::roll_back.
  Status roll_back() const;

  // Empties DuckDB's block cache (it keeps every block read or written until the memory
  // limit is reached, though a bulk read or write touches each about once). Only while no
  // query runs on any connection: for a moment the limit is zero, which evicts every block
  // no query holds (DuckDB refuses the zero itself when some memory cannot go, having
  // evicted what could), then `limit` (the limit in force, without quotes) holds again.
  // A failure to set `limit` again is an internal error with DuckDB's text.
  Status drop_cached_blocks(const std::string& limit) const;

  // Another connection to the same database; nothing when DuckDB refuses.
  std::optional<DuckConnection> connect_again() const;

  // Disconnects and closes (also done by the destructor); keeps the handles instead once a
  // roll-back failed (DuckKeptHandles).
  void close();

 private:
  duckdb_database database_ = nullptr;
  duckdb_connection connection_ = nullptr;
  size_t row_group_size_ = 122880;
  bool attached_ = false;  // the file is the attached database "native"
  DuckKeptHandles kept_;
};

// Runs one statement on `connection`; a refusal is an internal error holding DuckDB's text.
Status run_statement(duckdb_connection connection, const char* sql);

// Whether `failure` says only that an earlier failure left the database unusable: DuckDB
// refuses every statement once a write could not be undone, naming that failure instead of
// the first one (the file and the system's reason).
bool is_after_invalidation(const Status& failure);

}  // namespace tavrik
