#include "export/pgn_sink.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>

#include "base/checked_worker.h"
#include "export/chunk_path.h"
#include "output/line_output.h"
#include "text/json_line.h"

namespace tavrik {
namespace {

// One formatting thread's slice and what it produced.
struct SliceWork {
  std::span<const ExportGame> games;
  std::vector<FormattedGame> results;
  bool failed = false;
};

// Formats a batch with one thread per slice; all are joined before anything is written.
// An internal failure: a failed slice outweighs a thread that could not start.
Status format_batch(const std::vector<ExportGame>& games, unsigned threads, SliceFormatter formatter,
                    std::vector<SliceWork>& work) {
  const size_t len = slice_length(games.size(), threads);
  work.clear();
  for (size_t start = 0; start < games.size(); start += len) {
    SliceWork w;
    w.games = std::span<const ExportGame>(games).subspan(start, std::min(len, games.size() - start));
    work.push_back(std::move(w));
  }
  std::vector<CheckedWorker> running;
  running.reserve(work.size());
  bool spawn_failed = false;
  for (SliceWork& w : work) {
    Result<CheckedWorker> worker = CheckedWorker::start([&w, formatter] {
      w.results = formatter(w.games);
      if (w.results.size() != w.games.size()) w.failed = true;
    });
    if (!worker) {
      spawn_failed = true;
      break;
    }
    running.push_back(std::move(*worker));
  }
  constexpr const char* kPanicked = "PGN formatting thread panicked";
  Status failure;
  for (size_t i = 0; i < running.size(); ++i) {
    Status joined = running[i].join(kPanicked);
    if (!joined || work[i].failed) failure = Status::internal_error(kPanicked);
  }
  if (failure.is_ok() && spawn_failed) failure = Status::internal_error("failed to spawn thread");
  return failure;
}

// Makes sure a file is open for the next game, switching chunk files at the limit. A
// failure holds the system's text.
Status file_for_next_game(PgnSink& sink) {
  // Without chunking the limit never applies: switching would reopen the same path.
  const bool limited = sink.chunked && sink.max_games_per_file != 0;
  if (sink.current_file && !(limited && sink.games_in_file >= sink.max_games_per_file)) return Status::ok();
  if (sink.current_file) {
    if (auto err = sink.current_file->flush()) return Status::input_error(std::move(*err));
    sink.file_number += 1;
    auto err = sink.current_file->close();
    sink.current_file.reset();
    if (err) return Status::input_error(std::move(*err));
  }
  const std::string path = sink.chunked ? chunk_path(sink.output_path, uint64_t{sink.file_number} + 1) : sink.output_path;
  std::string error;
  sink.current_file = BufferedFile::create(path, error);
  if (!sink.current_file) return Status::input_error(std::move(error));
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

size_t slice_length(size_t games, unsigned threads) {
  const size_t t = std::max(threads, 1u);
  return std::max<size_t>((games + t - 1) / t, 1);
}

SinkOutcome run_pgn_sink(PgnSink& sink, ExportChannel::Receiver& receiver, SliceFormatter formatter) {
  SinkOutcome outcome;
  uint64_t processed = 0, skipped = 0;
  std::vector<SliceWork> work;
  while (std::optional<ExportBatch> batch = receiver.receive()) {
    if (Status failure = format_batch(batch->games, sink.formatting_threads, formatter, work); !failure.is_ok()) {
      outcome.kind = SinkOutcome::Kind::kInternalFailure;
      outcome.error = failure.message();
      return outcome;
    }
    size_t index = 0;
    for (SliceWork& w : work) {
      for (FormattedGame& game : w.results) {
        const ExportGame& source = batch->games[index++];
        if (game.skipped) {
          report_skip(sink, source.game_id, game.text);
          ++skipped;
        } else {
          std::optional<std::string> err;
          if (Status opened = file_for_next_game(sink); !opened.is_ok()) {
            err = opened.message();
          } else {
            err = sink.current_file->write(game.text);
          }
          if (err) {
            outcome.kind = SinkOutcome::Kind::kIoError;
            outcome.error = std::move(*err);
            return outcome;
          }
          sink.games_written += 1;
          sink.games_in_file += 1;
        }
        ++processed;
        if (sink.progress && processed % EXPORT_PROGRESS_EVERY == 0) {
          try_print_stderr_text(JsonLine()
                                    .add("type", "progress")
                                    .add("games", processed)
                                    .add("total", sink.total)
                                    .line());
        }
      }
    }
  }
  outcome.totals.games_written = sink.games_written;
  outcome.totals.games_skipped = skipped;
  outcome.totals.file = std::move(sink.current_file);
  sink.current_file.reset();
  return outcome;
}

SinkOutcome pgn_sink_thread(PgnSink sink, ExportChannel::Receiver receiver, SliceFormatter formatter) noexcept {
  SinkOutcome outcome;
  try {
    outcome = run_pgn_sink(sink, receiver, formatter);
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
  if (outcome.kind != SinkOutcome::Kind::kTotals && sink.current_file) sink.current_file->flush();
  receiver.close();
  return outcome;
}

}  // namespace tavrik
