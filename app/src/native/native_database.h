// Preparing the output side of an import: the folder, database.db with its settings and the
// two empty tables.
#pragma once

#include <optional>

#include "base/status.h"
#include "native/import_config.h"
#include "native/writer_setup.h"

namespace tavrik {

// Without `output_dir`: nothing is created, nullopt, `config` untouched. Otherwise creates
// the folder (with parents), opens "{output_dir}/database.db" (with row groups of 16384
// rows for the tables it creates), sets memory_limit (every "'"
// removed from --duckdb-memory-limit) and checkpoint_threshold and threads (1), creates `games` and
// `annotations`, copies eco_mode and moves tags and eco_book out of `config` into the setup.
// Every failure is an internal error with its message; there is no append mode, so a
// folder that already holds a database fails with "Failed to create games table". Once
// database.db is open, an --error-log that reaches one of the folder's files is a usage
// error (refuse_error_log_over_database), before the log is opened.
Result<std::optional<WriterSetup>> open_native_database(ImportConfig& config);

}  // namespace tavrik
