#include "columnar/duck_database.h"

#include <mutex>
#include <utility>
#include <vector>

#include "columnar/duckdb_handles.h"

namespace tavrik {

namespace {

// Handles that must not be closed (DuckKeptHandles), reachable until the process ends.
struct KeptHandles {
  std::mutex mutex;
  std::vector<duckdb_connection> connections;
  std::vector<duckdb_database> databases;
};

KeptHandles& kept_handles() {
  static KeptHandles* kept = new KeptHandles;  // never destroyed: DuckDB must not close them
  return *kept;
}

bool keeping(const DuckKeptHandles& kept) { return kept && kept->load(); }

// Adds `handle` to the kept ones. Called from destructors: when the list has no room the
// handle stays open all the same, only unreachable.
template <typename Handle>
void keep(std::vector<Handle> KeptHandles::*list, Handle handle) noexcept {
  try {
    KeptHandles& all = kept_handles();
    std::lock_guard lock(all.mutex);
    (all.*list).push_back(handle);
  } catch (...) {
  }
}

void disconnect(duckdb_connection& connection, const DuckKeptHandles& kept) {
  if (connection == nullptr) return;
  if (keeping(kept)) {
    keep(&KeptHandles::connections, connection);
  } else {
    duckdb_disconnect(&connection);
  }
  connection = nullptr;
}

Status roll_back_on(duckdb_connection connection, const DuckKeptHandles& kept) {
  DuckResult result;  // zeroed: a query refused for want of memory leaves it unwritten
  if (duckdb_query(connection, "ROLLBACK", result.get()) != DuckDBError) return Status::ok();
  // A transaction error says there was none to roll back; any other may leave it open.
  if (kept && duckdb_result_error_type(result.get()) != DUCKDB_ERROR_TRANSACTION) kept->store(true);
  return Status::internal_error(result.error());
}

}  // namespace

Status run_statement(duckdb_connection connection, const char* sql) {
  DuckResult result;  // zeroed: a query refused for want of memory leaves it unwritten
  if (duckdb_query(connection, sql, result.get()) == DuckDBError)
    return Status::internal_error(result.error());
  return Status::ok();
}

DuckConnection::DuckConnection(DuckConnection&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)), kept_(std::move(other.kept_)) {}

DuckConnection& DuckConnection::operator=(DuckConnection&& other) noexcept {
  if (this != &other) {
    disconnect(connection_, kept_);
    connection_ = std::exchange(other.connection_, nullptr);
    kept_ = std::move(other.kept_);
  }
  return *this;
}

DuckConnection::~DuckConnection() { disconnect(connection_, kept_); }

Status DuckConnection::roll_back() { return roll_back_on(connection_, kept_); }

bool is_after_invalidation(const Status& failure) {
  return !failure.is_ok() &&
         failure.message().find("database has been invalidated") != std::string::npos;
}

namespace {

constexpr const char* kUseAttached = "USE native";

}  // namespace

std::optional<DuckConnection> DuckDatabase::connect_again() const {
  duckdb_connection c = nullptr;
  if (database_ == nullptr || duckdb_connect(database_, &c) == DuckDBError) return std::nullopt;
  DuckConnection connection(c, kept_);
  if (attached_ && !run_statement(c, kUseAttached).is_ok()) return std::nullopt;
  return connection;
}

Result<DuckDatabase> DuckDatabase::open_with_row_groups(const std::string& path, size_t rows) {
  Result<DuckDatabase> db = open(":memory:", DuckAccess::kReadWrite);
  if (!db) return db;
  // A text as an SQL literal: each quote doubled.
  const auto literal = [](const std::string& text) {
    std::string out = "'";
    for (char c : text) {
      if (c == '\'') out += '\'';
      out += c;
    }
    return out + '\'';
  };
  const std::string attach = "ATTACH " + literal(path) + " AS native (ROW_GROUP_SIZE " +
                             std::to_string(rows) + ", STORAGE_VERSION 'v1.2.0')";
  // Blocks spilled under the memory limit go beside the file, as for a file opened itself:
  // the in-memory instance would put them in ".tmp" of the working directory, one file
  // name for every process started there, which overwrite each other's blocks.
  const std::string spill = "SET temp_directory = " + literal(path + ".tmp");
  for (const std::string& sql : {attach, std::string(kUseAttached), spill}) {
    if (Status refused = run_statement(db->connection_, sql.c_str()); !refused.is_ok())
      return refused;
  }
  db->row_group_size_ = rows;
  db->attached_ = true;
  return db;
}

DuckDatabase::DuckDatabase(DuckDatabase&& other) noexcept
    : database_(std::exchange(other.database_, nullptr)),
      connection_(std::exchange(other.connection_, nullptr)),
      row_group_size_(other.row_group_size_),
      attached_(other.attached_),
      kept_(std::move(other.kept_)) {}

DuckDatabase& DuckDatabase::operator=(DuckDatabase&& other) noexcept {
  if (this != &other) {
    close();
    database_ = std::exchange(other.database_, nullptr);
    connection_ = std::exchange(other.connection_, nullptr);
    row_group_size_ = other.row_group_size_;
    attached_ = other.attached_;
    kept_ = std::move(other.kept_);
  }
  return *this;
}

DuckDatabase::~DuckDatabase() { close(); }

void DuckDatabase::close() {
  disconnect(connection_, kept_);
  if (database_ != nullptr) {
    if (keeping(kept_)) {
      keep(&KeptHandles::databases, database_);
    } else {
      duckdb_close(&database_);
    }
  }
  database_ = nullptr;
}

Status DuckDatabase::roll_back() const { return roll_back_on(connection_, kept_); }

Result<DuckDatabase> DuckDatabase::open(const std::string& path, DuckAccess access) {
  duckdb_config config = nullptr;
  if (duckdb_create_config(&config) == DuckDBError) {
    return Status::internal_error("cannot create a DuckDB configuration");
  }
  // duckdb_set_config accepts unknown names silently; these two are known to 1.4.
  duckdb_set_config(config, "autoinstall_known_extensions", "false");
  duckdb_set_config(config, "autoload_known_extensions", "false");
  if (access == DuckAccess::kReadOnly) duckdb_set_config(config, "access_mode", "READ_ONLY");

  DuckDatabase db;
  db.kept_ = std::make_shared<std::atomic<bool>>(false);
  char* open_error = nullptr;
  const duckdb_state state = duckdb_open_ext(path.c_str(), &db.database_, config, &open_error);
  duckdb_destroy_config(&config);
  if (state == DuckDBError) {
    std::string error = DuckResult::error_text(open_error);
    if (open_error != nullptr) duckdb_free(open_error);
    db.database_ = nullptr;
    return Status::internal_error(std::move(error));
  }
  if (duckdb_connect(db.database_, &db.connection_) == DuckDBError) {
    db.connection_ = nullptr;
    return Status::internal_error("cannot connect to the database");
  }
  return Result<DuckDatabase>(std::move(db));
}

Status DuckDatabase::execute(std::string_view sql) const {
  return run_statement(connection_, std::string(sql).c_str());
}

Status DuckDatabase::drop_cached_blocks(const std::string& limit) const {
  (void)execute("SET memory_limit = '0B'");
  // Runs whatever the first statement returned, so the limit is put back in either case; only this
  // result is reported.
  return execute("SET memory_limit = '" + limit + "'");
}

}  // namespace tavrik
