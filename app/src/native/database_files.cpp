/*
 * Builds the paths of the import's output files and checks the error log against them. The refusal
 * walks the same list that database_files returns, so a file added there is protected too.
 */
#include "native/database_files.h"

#include "io/write_target.h"

namespace tavrik {

std::string database_path(const std::string& output_dir) { return output_dir + "/database.db"; }

std::string manifest_path(const std::string& output_dir) { return output_dir + "/database.meta"; }

std::vector<DatabaseFile> database_files(const std::string& output_dir) {
  const std::string db = database_path(output_dir);
  return {{db, "database file"},
          {db + ".wal", "database file"},
          {db + ".tmp", "database file"},
          {manifest_path(output_dir), "manifest"}};
}

Status refuse_error_log_over_database(const ImportConfig& config) {
  // Without a log or an output folder there is nothing to compare.
  if (!config.error_log || !config.output_dir) return Status::ok();
  for (const DatabaseFile& file : database_files(*config.output_dir)) {
    // The first match decides which file the message names.
    if (io::writes_reach(*config.error_log, file.path)) {
      return Status::usage_error(std::string("error: --error-log must not name the ") + file.what + " " + file.path);
    }
  }
  return Status::ok();
}

}  // namespace tavrik
