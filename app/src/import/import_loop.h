// The one import loop every reader runs in: it opens the database and the writer, takes the
// reader's records in input order, gives the stored games their ids, applies --skip and
// --limit, counts, fills and hands over batches, prints progress lines, writes the error
// log, stops under --exit-on-error, and ends with the error-log summary, the manifest and
// the results summary. The readers plug in through RecordSource (game/record_source.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "game/record_source.h"
#include "native/import_config.h"

namespace tavrik {

// How a reader's run differs from the rest. The flags are independent of each other; the
// readers set them so: PGN takes its own interrupts and opens beside the database; SCID
// opens beside the database and writes only the error log's summary; ChessBase keeps
// every default (its opening may unpack an archive and print, so it waits for the database).
struct ImportRunSettings {
  std::optional<std::string> title_path;  // the input whose file stem titles the manifest
  // false: the error log is opened only for the summary at the end (so it never holds more)
  bool error_log_at_start = true;
  // The source's read() makes the thread that reads its input take SIGINT and SIGTERM
  // (take_import_interrupts), so that a signal cuts a wait for input short. Otherwise the
  // loop's own thread takes them before the source is opened.
  bool reader_takes_interrupts = false;
  // The source opens and its first records are read while the writer thread opens the
  // database (the loop waits for it before it handles a record). Only for sources whose
  // opening prints nothing and writes nothing, since a database that fails to open ends
  // the run before anything of the input is seen.
  bool source_beside_database = false;
};

using OpenRecordSource = std::function<Result<std::unique_ptr<RecordSource>>()>;

// Runs a whole import: open_native_database, spawn_writer, the error log, then
// `open_source` (its failure is the run's status, after the database's), the records, and
// the end. Returns the
// status the run ends with: ok; the reader's status of an input that failed part way
// (returned after the summary); an input error with an empty message after a dropped game
// under --exit-on-error (its error-log summary written); the game-id overflow; an internal
// error of the source (a thread of it failed: the run stops at once); or the writer's
// failure; after SIGINT or SIGTERM, at the next record, the interrupted status (the
// database closed, no manifest).
Status run_import(ImportConfig config, const ImportRunSettings& settings, const OpenRecordSource& open_source);

// The JSON progress line (with its line break).
std::string progress_line(uint64_t games, uint64_t moves, uint64_t errors, uint64_t bytes_read);

}  // namespace tavrik
