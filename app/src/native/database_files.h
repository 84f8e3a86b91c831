// The files an import writes into its output folder: database.db, the two companions DuckDB
// keeps beside it (its write-ahead log and its spill folder) and the manifest. No other
// output of the run may be one of them.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "native/import_config.h"

namespace tavrik {

// "{output_dir}/database.db" and "{output_dir}/database.meta", the folder text as given.
std::string database_path(const std::string& output_dir);
std::string manifest_path(const std::string& output_dir);

struct DatabaseFile {
  std::string path;
  const char* what;  // how a refusal names it: "database file" or "manifest"
};

// database.db, database.db.wal, database.db.tmp and database.meta of the folder.
std::vector<DatabaseFile> database_files(const std::string& output_dir);

// With --error-log and --output: the log must reach none of the folder's files, by path, by
// a link (also one that leads nowhere yet) or by identity. A usage error ("error:
// --error-log must not name the database file ...") when it does. Called before anything
// is created, and again once database.db exists, when links through folders that were
// missing before lead somewhere.
Status refuse_error_log_over_database(const ImportConfig& config);

}  // namespace tavrik
