/*
 * Runs an export in three stages: checks that refuse bad input before any output is created, a
 * sink thread that writes the batches, and reader threads that fill the channel to it. The calling
 * thread stays inside export_reader until reading ends, then closes the channel and joins the
 * sink. Only after the join are the two results weighed, the sink's before the readers'. The games
 * are counted up front, because that total decides between one file and numbered chunks and which
 * output names must be checked.
 */
#include "export/export_command.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "base/checked_worker.h"
#include "columnar/duck_database.h"
#include "columnar/game_window_reader.h"
#include "export/chunk_path.h"
#include "export/export_reader.h"
#include "export/pgn_sink.h"
#include "io/write_target.h"
#include "output/line_output.h"
#include "pgn_writer/pgn_game_writer.h"
#include "text/json_line.h"

namespace tavrik {
namespace {

Status refuse_import_formats(const std::string& input) {
  std::string lower = input;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  if (lower.size() < 4) return Status::ok();
  for (std::string_view ending : {".pgn", ".cbh", ".2cbh", ".cbv", ".2cbv", ".si4", ".si5"}) {
    if (lower.ends_with(ending)) {
      // The ending is taken from the last dot, so "x.2CBH" is reported as ".2cbh". This line goes
      // to standard error at once, while the advice on what to do travels in the returned status.
      const std::string ext = lower.substr(lower.rfind('.') + 1);
      try_print_stderr_text("export accepts a native DuckDB database, not ." + ext + ".\n");
      return Status::usage_error("Import it first, then export the native database.");
    }
  }
  return Status::ok();
}

// The value is placed between single quotes in a SET statement, where a quote of its own would end
// the literal early: "'1GB'" becomes "1GB".
std::string without_quotes(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\''), text.end());
  return text;
}

Result<uint64_t> count_games(DuckDatabase& connection, const std::string& input) {
  Result<uint64_t> total = count_real_games(connection.connection());
  if (!total) return Status::input_error("Cannot count games in " + input + ": " + total.status().message());
  return total;
}

// No output file may be the input database or the manifest beside it: refused before any
// file is created.
Status refuse_overwriting_input(const ExportOptions& options, bool chunked, uint64_t total, uint64_t max_per_file) {
  const std::string manifest = (std::filesystem::path(options.input).parent_path() / "database.meta").string();
  // Looked up once for all the chunks; a manifest that is not there cannot be overwritten, so its
  // check is then skipped.
  const bool has_manifest = io::identity(manifest).ok();
  auto check = [&](const std::string& path) {
    if (io::writes_reach(path, options.input)) {
      return Status::usage_error("Output " + path + " is the input database " + options.input +
                                 "; refusing to overwrite it");
    }
    if (has_manifest && io::writes_reach(path, manifest)) {
      return Status::usage_error("Output " + path + " is the manifest " + manifest +
                                 " of the input database; refusing to overwrite it");
    }
    return Status::ok();
  };
  if (!chunked) return check(options.output);
  // Rounded up to count the last, partly filled file: 2500000 games at 1000000 per file give 3.
  // The divisor is not zero here, since chunked is false for a limit of 0.
  const uint64_t files = (total + max_per_file - 1) / max_per_file;
  for (uint64_t n = 1; n <= files; ++n) {
    if (Status refused = check(chunk_path(options.output, n)); !refused.is_ok()) return refused;
  }
  return Status::ok();
}

// Empties DuckDB's block cache while no query runs (the readers wait at their gate).
Status drop_cached_blocks(const DuckDatabase& database, const std::string& limit) {
  if (Status set = database.drop_cached_blocks(limit); !set.is_ok()) return Status::input_error(set.message());
  return Status::ok();
}

unsigned logical_cpus() {
  // Counts the configured processors, including any that are offline. sysconf gives -1 when it
  // cannot tell, which becomes 1.
  const long n = ::sysconf(_SC_NPROCESSORS_CONF);
  return n < 1 ? 1u : static_cast<unsigned>(n);
}

}  // namespace

Status run_export(const ExportOptions& options) { return run_export(options, ExportTuning{}); }

Status run_export(const ExportOptions& options, const ExportTuning& tuning) {
  if (Status refused = refuse_import_formats(options.input); !refused.is_ok()) return refused;

  Result<DuckDatabase> connection = DuckDatabase::open(options.input, DuckAccess::kReadOnly);
  const std::string limit = without_quotes(options.duckdb_memory_limit.value_or("256MB"));
  // Each later step runs only if the ones before it succeeded, so the message below is that of the
  // first failure.
  Status opened = connection.status();
  if (opened.is_ok()) opened = connection->execute("SET memory_limit = '" + limit + "'");
  // Each reader thread runs its own small queries: DuckDB's own workers would only add
  // hand-offs and per-thread memory.
  if (opened.is_ok()) opened = connection->execute("SET threads = 1");
  if (!opened.is_ok())
    return Status::input_error("Cannot open " + options.input + ": " + opened.message());

  const Result<uint64_t> counted = count_games(*connection, options.input);
  if (!counted) return counted.status();
  const uint64_t total = *counted;
  const uint64_t max_per_file = options.max_games_per_file.value_or(kDefaultMaxGamesPerFile);
  // A total equal to the limit still fits one file: 1000000 games at the default are not split,
  // 1000001 are.
  const bool chunked = max_per_file != 0 && total > max_per_file;
  if (Status refused = refuse_overwriting_input(options, chunked, total, max_per_file); !refused.is_ok()) {
    return refused;
  }

  PgnSink sink;
  sink.output_path = options.output;
  sink.max_games_per_file = max_per_file;
  sink.chunked = chunked;
  sink.progress = options.progress;
  sink.total = total;

  auto [sender, receiver] = ExportChannel::make();
  // The sink thread writes this through a reference, so it must outlive the thread and is read
  // only after the join.
  SinkOutcome outcome;
  // The sink catches what escapes its loop and reports it in the outcome.
  Result<CheckedWorker> sink_thread =
      CheckedWorker::start([&outcome, sink = std::move(sink), receiver = std::move(receiver)]() mutable {
        outcome = pgn_sink_thread(std::move(sink), std::move(receiver));
      });
  if (!sink_thread) return Status::internal_error("failed to spawn thread");

  const unsigned readers = tuning.readers != 0 ? tuning.readers : std::min(logical_cpus(), EXPORT_MAX_READERS);
  ReaderPause pause;
  pause.windows = tuning.windows_per_cache_drop != 0 ? tuning.windows_per_cache_drop : EXPORT_WINDOWS_PER_CACHE_DROP;
  // The references stay valid because export_reader calls this before it returns, on the calling
  // thread.
  pause.run = [&connection, &limit] { return drop_cached_blocks(*connection, limit); };
  // The status is kept, not returned at once: the sink has to be joined first, and its outcome may
  // explain the failure.
  const Status read = export_reader(*connection, tuning.window != 0 ? tuning.window : EXPORT_ID_WINDOW, sender,
                                    readers, format_pgn_slice, pause);
  // Marks the end of the batches. Without it the sink would go on waiting for more and the join
  // would not return.
  sender.close();
  if (Status s = sink_thread->join("PGN writer thread panicked"); !s) return s;

  // The sink's own error comes first. When the sink stops early, the readers' side only reports
  // "PGN writer stopped", which would hide the cause.
  if (outcome.kind == SinkOutcome::Kind::kIoError) return Status::input_error("Export failed: " + outcome.error);
  if (outcome.kind == SinkOutcome::Kind::kInternalFailure) {
    try_print_stderr_text(outcome.error + "\n");
    return Status::input_error("Export failed: the PGN writer stopped unexpectedly");
  }
  std::optional<BufferedFile>& file = outcome.totals.file;
  if (!read.is_ok()) {
    // What was written still ends at a game boundary.
    if (file) (void)file->flush();
    // A formatting failure gets the same final message as a sink that broke down, with its detail
    // on standard error. Other internal errors keep their code, and the rest become input errors.
    if (is_formatting_failure(read)) {
      try_print_stderr_text(read.message() + "\n");
      return Status::input_error("Export failed: the PGN writer stopped unexpectedly");
    }
    if (read.code() == StatusCode::internal_error) return read;
    return Status::input_error("Export failed: " + read.message());
  }
  if (file) {
    // The file's destructor does not flush, so without this call the games still in the buffer
    // would be lost while the export reported success.
    if (Status err = file->flush(); !err.is_ok()) return Status::input_error("Failed to flush output: " + err.message());
    (void)file->close();
    file.reset();
  }

  const uint64_t written = outcome.totals.games_written;
  const uint64_t skipped = outcome.totals.games_skipped;
  // With progress on, the summary is a JSON line on standard error and standard output gets
  // nothing. Otherwise the result of printing is returned, so it decides the command's own status.
  if (options.progress) {
    try_print_stderr_text(JsonLine()
                              .add("type", "complete")
                              .add("games", written)
                              .add("total", total)
                              .add("skipped", skipped)
                              .line());
  } else if (skipped > 0) {
    return print_stdout_line("Exported " + std::to_string(written) + " games, " +
                             std::to_string(skipped) + " skipped");
  } else {
    return print_stdout_line("Exported " + std::to_string(written) + " games");
  }
  return Status::ok();
}

}  // namespace tavrik
