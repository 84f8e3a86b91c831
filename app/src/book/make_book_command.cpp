/*
 * Picks the mode the options ask for, refuses unusable file arguments before any game is counted,
 * and either hands over to a study or builds the book. A build counts in parallel, selects
 * entries, optionally filters them by the evals and writes the output last, so an earlier failure
 * returns before the write. make_book only returns its failures; run_make_book decides which of
 * them to print.
 */
#include "book/make_book_command.h"

#include <unistd.h>

#include <string>

#include "book/book_build.h"
#include "book/book_evals.h"
#include "book/book_select.h"
#include "book/book_sketch.h"
#include "book/book_stats.h"
#include "book_input/book_input_size.h"
#include "io/file.h"
#include "output/line_output.h"
#include "polyglot/book_file.h"
#include "text/json_line.h"

namespace tavrik {

size_t book_worker_count(uint64_t threads) {
  if (threads != 0) return static_cast<size_t>(threads);
  // Counts configured processors, not just those online. sysconf gives -1 on failure, which falls
  // through to one worker.
  const long n = ::sysconf(_SC_NPROCESSORS_CONF);
  return n > 1 ? static_cast<size_t>(n) : 1;
}

namespace {

// The mode the options ask for; a failure holds its message, not printed yet.
Status make_book(const MakeBookOptions& o) {
  const size_t workers = book_worker_count(o.threads);
  const bool builds_book = !o.converge && !o.stats;

  // The book replaces --output at the end; it must never be the file being read.
  if (builds_book && io::same_file(o.input, o.output)) {
    return Status::usage_error("make-book: --output " + o.output +
                               " is the --input file; refusing to overwrite it");
  }
  if (Status refused = refuse_debug_log_over_other_files(o); !refused.is_ok()) return refused;

  // Opened only to prove it can be read; the descriptor is dropped at the end of the block. This
  // also runs for the study modes, so an unreadable file fails them although they ignore its
  // contents.
  if (o.evals) {
    const io::SysResult<io::Fd> evals = io::open_read(*o.evals);
    if (!evals.ok()) {
      return Status::input_error("Cannot read --evals file " + *o.evals + ": " +
                                 io::error_text(evals.error));
    }
  }

  const BookStudySettings study{o.min_elo, o.min_base_seconds, o.max_ply, o.min_count, o.min_share};
  // Tested before `stats`, so it wins when both are set. `limit` is not passed on, as the study
  // sets its own limits.
  if (o.converge) {
    return run_convergence_study(o.input, *o.converge, workers, study, o.evals.has_value());
  }
  if (o.stats) return run_book_stats(o.input, workers, o.limit, study, o.evals.has_value());

  BookSettings settings;
  settings.limit = o.limit;
  settings.min_elo = o.min_elo;
  settings.min_base_seconds = o.min_base_seconds;
  settings.threads = workers;
  settings.chunk_size = size_t{1} << 24;
  settings.max_ply = o.max_ply;
  settings.min_count = o.min_count;
  settings.sketch_bits = sketch_bits_for(o.limit, o.max_ply, book_input_ply_bound(o.input));

  Result<BookCounts> built = build_book_parallel(o.input, workers, settings);
  if (!built) {
    // Only input errors get the file name here; the study modes add the same prefix themselves.
    if (built.status().code() == StatusCode::input_error) {
      return Status::input_error("Error reading " + o.input + ": " + built.status().message());
    }
    return built.status();
  }
  const BookCounts& counts = *built;
  auto entries = select_book_entries(counts.move_counts, o.min_count, o.min_share);
  // Printed before the evals filter runs, so these figures describe the selection, at 16 bytes an
  // entry: 1000 entries give 16000.
  if (Status printed =
          print_stderr_line(JsonLine()
                                .add("accepted_games", counts.accepted_games)
                                .add("entries", entries.size())
                                .add("bytes", 16 * static_cast<uint64_t>(entries.size()))
                                .text());
      !printed.is_ok()) {
    return printed;
  }
  if (o.evals) {
    if (Status filtered = apply_evals_filter(o, workers, counts.child_index, entries); !filtered) {
      return filtered;
    }
  }
  if (Status written = write_polyglot_book(o.output, entries); !written) {
    // Marked internal so that run_make_book passes the message up instead of printing it.
    return Status::internal_error("write book: " + written.message());
  }
  return Status::ok();
}

}  // namespace

Status run_make_book(const MakeBookOptions& o) {
  const Status status = make_book(o);
  // A handled failure's message is one of the command's lines, checked like the others; an
  // internal failure's is left to the command layer.
  if (status.is_ok() || status.code() == StatusCode::internal_error || status.message().empty()) {
    return status;
  }
  // If the message cannot be printed, that failure replaces the original status.
  if (Status printed = print_stderr_line(status.message()); !printed.is_ok()) return printed;
  // The code survives but the message is emptied, because it has just been printed and would
  // otherwise appear twice.
  return status.code() == StatusCode::usage_error ? Status::usage_error("")
                                                  : Status::input_error("");
}

}  // namespace tavrik
