#include "native/native_database.h"

#include <string>
#include <utility>
#include "io/file.h"
#include "native/database_files.h"

namespace tavrik {

namespace {

// Row groups of this many rows let a batch's games (and each part of its annotations) fill
// whole row groups, so they are compressed when they commit, on the thread that appended
// them, instead of all at the closing checkpoint on one thread (DuckDB's 122880 rows would
// hold six batches of games). The files need DuckDB 1.2 or later to read.
constexpr size_t kNativeRowGroupRows = 16384;

Status internal_failure(std::string_view what, std::string_view why) {
  std::string message(what);
  message += ": ";
  message += why;
  return Status::internal_error(std::move(message));
}

}  // namespace

Result<std::optional<WriterSetup>> open_native_database(ImportConfig& config) {
  if (!config.output_dir) return std::optional<WriterSetup>();
  const std::string& folder = *config.output_dir;

  if (const int error = io::make_folders(folder)) {
    return internal_failure("Cannot create output directory", io::error_text(error));
  }

  const std::string path = database_path(folder);
  if (path.find('\0') != std::string::npos) {
    return internal_failure("Cannot open DuckDB database", "the path contains a NUL character");
  }
  Result<DuckDatabase> db = DuckDatabase::open_with_row_groups(path, kNativeRowGroupRows);
  if (!db) return internal_failure("Cannot open DuckDB database", db.status().message());
  // Now that the folder and the file exist, a link through a folder that was missing
  // before leads to them too.
  if (Status refused = refuse_error_log_over_database(config); !refused.is_ok()) return refused;

  // Without its quotes the value cannot end the SQL literal early.
  std::string limit;
  for (char c : config.duckdb_memory_limit) {
    if (c != '\'') limit += c;
  }
  if (limit.find('\0') != std::string::npos) {
    return internal_failure("Failed to set DuckDB memory_limit", "the value contains a NUL character");
  }
  if (Status why = db->execute("SET memory_limit = '" + limit + "'"); !why.is_ok()) {
    return internal_failure("Failed to set DuckDB memory_limit", why.message());
  }
  if (Status why = db->execute("SET checkpoint_threshold='256MB'"); !why.is_ok()) {
    return internal_failure("Failed to set DuckDB checkpoint_threshold", why.message());
  }
  // The writer's connections append on their own threads; DuckDB's pool of worker threads
  // would only add a wake-up to every statement (and spin beside the readers).
  if (Status why = db->execute("SET threads=1"); !why.is_ok()) {
    return internal_failure("Failed to set DuckDB threads", why.message());
  }
  if (Status why = db->execute(games_table_statement()); !why.is_ok()) {
    return internal_failure("Failed to create games table", why.message());
  }
  if (Status why = db->execute(annotations_table_statement()); !why.is_ok()) {
    return internal_failure("Failed to create annotations table", why.message());
  }

  WriterSetup setup;
  setup.eco_mode = config.eco_mode;
  setup.connection = std::move(*db);
  setup.memory_limit = std::move(limit);
  setup.extra_tags = std::move(config.tags);
  config.tags.reset();
  setup.eco_book = std::move(config.eco_book);
  config.eco_book.reset();
  return std::optional<WriterSetup>(std::move(setup));
}

}  // namespace tavrik
