/*
 * Runs on the sink thread, turning batches received from the channel into PGN files. The loop
 * takes a batch, reports its skipped games on standard error, and for each other game makes sure a
 * file is open before writing the text. The state lives in one PgnSink, which the thread body owns
 * and the loop changes in place, so the body can still flush the open file after the loop has
 * failed.
 */
#include "export/pgn_sink.h"

#include <exception>
#include <string_view>
#include <utility>

#include "export/chunk_path.h"
#include "output/line_output.h"
#include "text/json_line.h"

namespace tavrik {
namespace {

// Makes sure a file is open for the next game, switching chunk files at the limit. A
// failure holds the system's text.
Status file_for_next_game(PgnSink& sink) {
  // Without chunking the limit never applies: switching would reopen the same path.
  const bool limited = sink.chunked && sink.max_games_per_file != 0;
  // Switching waits for a game that needs the room, so no empty last chunk appears: with a limit
  // of 2, games 1 and 2 share a file and game 3 switches.
  if (sink.current_file && !(limited && sink.games_in_file >= sink.max_games_per_file)) return Status::ok();
  if (sink.current_file) {
    if (Status err = sink.current_file->flush(); !err.is_ok()) return err;
    sink.file_number += 1;
    Status closed = sink.current_file->close();
    // Reset even when closing failed, so that the final flush in pgn_sink_thread does not touch
    // this file again.
    sink.current_file.reset();
    if (!closed.is_ok()) return closed;
  }
  // Chunk numbers start at 1. Widening before the addition keeps the largest file_number from
  // wrapping to 0.
  const std::string path = sink.chunked ? chunk_path(sink.output_path, uint64_t{sink.file_number} + 1) : sink.output_path;
  Result<BufferedFile> created = BufferedFile::create(path);
  if (!created) return created.status();
  sink.current_file.emplace(std::move(*created));
  sink.games_in_file = 0;
  return Status::ok();
}

void report_skip(const PgnSink& sink, int32_t game_id, const std::string& reason) {
  if (sink.progress) {
    try_print_stderr_text(
        JsonLine().add("type", "skipped").add("game_id", game_id).add("reason", reason).line());
  } else {
    try_print_stderr_text("Skipped game " + std::to_string(game_id) + ": " + reason + "\n");
  }
}

}  // namespace

SinkOutcome run_pgn_sink(PgnSink& sink, ExportChannel::Receiver& receiver) {
  SinkOutcome outcome;
  uint64_t processed = 0, skipped = 0;
  while (std::optional<ExportBatch> batch = receiver.receive()) {
    for (size_t i = 0; i < batch->games.size(); ++i) {
      const FormattedGame& game = batch->games[i];
      if (game.skipped) {
        // The two vectors run in parallel, and a skipped game's text holds the reason. No file is
        // opened for it, so a run that writes no game returns totals without a file.
        report_skip(sink, batch->game_ids[i], game.text);
        ++skipped;
      } else {
        Status written = file_for_next_game(sink);
        if (written.is_ok()) written = sink.current_file->write(game.text);
        if (!written.is_ok()) {
          outcome.kind = SinkOutcome::Kind::kIoError;
          outcome.error = written.message();
          return outcome;
        }
        sink.games_written += 1;
        sink.games_in_file += 1;
      }
      ++processed;
      // Skipped games count here too: 4990 written and 10 skipped give a line at 5000.
      if (sink.progress && processed % EXPORT_PROGRESS_EVERY == 0) {
        try_print_stderr_text(JsonLine()
                                  .add("type", "progress")
                                  .add("games", processed)
                                  .add("total", sink.total)
                                  .line());
      }
    }
  }
  outcome.totals.games_written = sink.games_written;
  outcome.totals.games_skipped = skipped;
  outcome.totals.file = std::move(sink.current_file);
  // An optional that was moved from still holds a value, so it is emptied explicitly.
  sink.current_file.reset();
  return outcome;
}

SinkOutcome pgn_sink_thread(PgnSink sink, ExportChannel::Receiver receiver) noexcept {
  SinkOutcome outcome;
  try {
    outcome = run_pgn_sink(sink, receiver);
  } catch (const std::exception& e) {
    outcome = SinkOutcome{};
    outcome.kind = SinkOutcome::Kind::kInternalFailure;
    outcome.error = e.what();
  } catch (...) {
    outcome = SinkOutcome{};
    outcome.kind = SinkOutcome::Kind::kInternalFailure;
    outcome.error = "PGN sink failed";
  }
  // Whatever stopped the sink, what it wrote so far ends at a game boundary.
  if (outcome.kind != SinkOutcome::Kind::kTotals && sink.current_file) (void)sink.current_file->flush();
  receiver.close();
  return outcome;
}

}  // namespace tavrik
