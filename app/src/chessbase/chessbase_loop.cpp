/*
 * Walks the selected records in index order on the calling thread, converting games, importing
 * texts and passing full batches to the writer. CbImportState carries rows, counters, issues and
 * message lines from step to step: lines and issues are dealt with after each game, rows once a
 * batch is full. The id check follows each text and each game, so the run stops at the record that
 * ran out of ids.
 */
#include "chessbase/chessbase_loop.h"

#include <limits>
#include <utility>

#include "chessbase/convert/convert_game.h"
#include "chessbase/guiding_text_import.h"
#include "import/import_interrupt.h"
#include "native/game_ids.h"
#include "output/line_output.h"
#include "process_exit.h"
#include "text/json_line.h"

namespace tavrik::chessbase {

RecordRange select_records(uint64_t count, uint64_t skip, std::optional<uint64_t> limit) {
  RecordRange r;
  // A skip past the end gives an empty range: count 10 and skip 12 yield start 10 and end 10.
  r.start = std::min(skip, count);
  r.end = count;
  if (limit) {
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    // Compares with the room left above start before adding. With count 100 and skip 20, limit 30
    // ends at 50, while a limit near the 64-bit maximum would wrap and so ends at 100.
    r.end = std::min(count, *limit > max - r.start ? max : r.start + *limit);
  }
  return r;
}

std::string chessbase_progress_line(uint64_t games, uint64_t moves, uint64_t errors,
                                    uint64_t position, uint64_t input_size, uint64_t end) {
  // The product can pass 64 bits for large files. Position 49 of end 100 with 1,000 bytes gives 50
  // * 1000 / 100 = 500.
  const unsigned __int128 share =
      end == 0 ? 0 : (static_cast<unsigned __int128>(position) + 1) * input_size / end;
  const uint64_t bytes = share > std::numeric_limits<uint64_t>::max()
                             ? std::numeric_limits<uint64_t>::max()
                             : static_cast<uint64_t>(share);
  return JsonLine()
      .add("type", "progress")
      .add("games", games)
      .add("moves", moves)
      .add("errors", errors)
      .add("bytes_read", bytes)
      .line();
}

namespace {

// A record needed an id past the largest: the run ends as every import's does.
void stop_when_ids_exhausted(const CbImportState& state) {
  if (!state.ids_exhausted) return;
  // Starts at the largest id just to obtain the failure that take() returns.
  GameIds beyond(std::numeric_limits<int32_t>::max());
  exit_on_failure(beyond.take().status());
}

// The converter's lines for standard error, in record order.
void print_stderr_lines(CbImportState& state) {
  for (const std::string& line : state.stderr_lines) try_print_stderr_text(line + "\n");
  state.stderr_lines.clear();
}

}  // namespace

void send_chessbase_batch(WriterHandle& writer, CbImportState& state) {
  // The state goes on with the spare batch's vectors while its full ones leave; games and
  // annotations are swapped together so they stay in one batch.
  GameBatch next = take_spare_batch(writer);
  GameBatch full;
  full.game_rows = std::exchange(state.game_rows, std::move(next.game_rows));
  full.annotation_rows = std::exchange(state.annotation_rows, std::move(next.annotation_rows));
  hand_off_batch(writer, std::move(full));
}

void import_chessbase_database(const ChessbaseSource& source, const ImportConfig& config,
                               const archive::TextContext& context, CbImportState& state,
                               WriterHandle& writer, ErrorLog& log, uint64_t input_size) {
  const RecordRange range = select_records(source.game_count(), config.skip, config.limit);
  GuidingTextImport texts(context);
  for (uint64_t i = range.start; i < range.end; ++i) {
    // Checked between records, so a signal never cuts one conversion in half.
    if (const int signal = import_interrupt()) {
      log.file.reset();  // the lines so far, without a summary
      end_interrupted_import(std::move(writer), signal);
    }
    const CbGameHeader header = source.game_header(i);
    // An empty slot still uses up the limit: 10 records with 3 empty ones import at most 7.
    if (header.kind == CbRecordKind::empty) continue;
    if (header.kind == CbRecordKind::text) {
      texts.import(state, source, i, header);
      stop_when_ids_exhausted(state);
      // Skips the issue, progress and batch steps below; what a text adds to the state waits for
      // the next game or the caller.
      continue;
    }
    // state.errors counts over the whole run, so the exit test needs the value from before this
    // game.
    const uint64_t errors_before = state.errors;
    convert_chessbase_game(state, source, i, header);
    // Printed before the checks that may end the process, so this game's messages are not lost.
    print_stderr_lines(state);
    stop_when_ids_exhausted(state);
    if (log.file) {
      log_issues(log, state.issues);
    } else {
      // Without a log file the issues have no reader, and the list would grow with every game.
      state.issues.clear();
    }
    if (config.exit_on_error && state.errors > errors_before) {
      write_issue_summary(log, state.games, state.errors, state.truncated);
      exit_process(1);
    }
    // The size test also guards the modulo against zero. Positions are counted, not games: a batch
    // size of 1,000 reports after positions 999 and 1,999, if those records are games.
    if (config.progress && config.batch_size > 0 && (i + 1) % config.batch_size == 0) {
      try_print_stderr_text(chessbase_progress_line(state.games, state.moves, state.errors, i,
                                                    input_size, range.end));
    }
    // A batch size of 0 sends after every game.
    if (state.game_rows.size() >= config.batch_size) send_chessbase_batch(writer, state);
  }
  texts.report_missing_companion(state, config.progress);
}

}  // namespace tavrik::chessbase
