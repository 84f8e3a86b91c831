#include "import/import_loop.h"

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "import/import_interrupt.h"
#include "native/batch_budget.h"
#include "native/error_log.h"
#include "native/game_batch.h"
#include "native/game_ids.h"
#include "native/import_counters.h"
#include "native/manifest.h"
#include "native/native_database.h"
#include "native/results_summary.h"
#include "native/writer_thread.h"
#include "output/line_output.h"
#include "text/json_line.h"

namespace tavrik {

namespace {

// The sequencing half of the loop: every record passes here, in input order.
class ImportSequencer final : public RecordSink {
 public:
  // `ready` is called once, before the first record is handled (it opens what the
  // records go to); its failure ends the run.
  ImportSequencer(const ImportConfig& config, const ProgressRule& rule, WriterHandle& writer, ErrorLog& log,
                  uint64_t to_skip, std::function<Status()> ready)
      : config_(config),
        rule_(rule),
        writer_(writer),
        log_(log),
        ids_(config.game_id_offset),
        batch_(GameBatch::with_default_room()),
        to_skip_(to_skip),
        ready_(std::move(ready)) {}

  bool take(SourceRecord& record) override {
    if (import_interrupt() != 0) return false;  // the records still to come are not imported
    if (ready_) {
      const Status ready = std::exchange(ready_, nullptr)();
      if (!ready.is_ok()) {
        stop_ = ready;
        return false;
      }
    }
    if (to_skip_ > 0) {
      --to_skip_;
      return true;
    }
    if (config_.limit && taken_ >= *config_.limit) return false;
    ++taken_;
    if (!count(record)) return false;
    print_notices(record.notices);
    for (Issue& issue : record.issues) pending_.push_back(std::move(issue));
    if (has_follow_up(record.kind) && !follow_up(record)) return false;
    return !(config_.limit && taken_ >= *config_.limit);
  }

  // What ended the run early (exit on error, the id overflow, a stopped writer, a line that
  // could not be printed); ok otherwise.
  Status& stop() { return stop_; }
  const ImportCounters& counters() const { return counters_; }
  uint64_t truncated() const { return truncated_; }
  std::vector<Issue>& pending_issues() { return pending_; }

  Status finish_batches() {
    if (batch_.game_rows.empty()) return Status::ok();
    return hand_off_batch(writer_, std::move(batch_));
  }

 private:
  bool count(SourceRecord& record) {
    int32_t id = 0;
    if (takes_game_id(record.kind)) {
      Result<int32_t> taken = ids_.take();
      if (!taken) {
        stop_ = taken.status();
        return false;
      }
      id = *taken;
    }
    if (counts_as_game(record.kind)) ++counters_.games;
    if (is_dropped(record.kind)) ++counters_.errors;
    if (record.kind == RecordKind::truncated_game) ++truncated_;
    counters_.moves += record.moves;
    for (Issue& issue : record.issues) issue.game = game_number();
    if (is_stored(record.kind)) store(record, id);
    return true;
  }

  // The number a counted record is known by in messages and the error log.
  uint64_t game_number() const { return counters_.games + counters_.errors; }

  void print_notices(const std::vector<RecordNotice>& notices) {
    if (notices.empty()) return;
    std::string text;
    for (const RecordNotice& notice : notices) {
      if (notice.kind == RecordNotice::Kind::game)
        text += "game " + std::to_string(game_number()) + ": ";
      text += notice.message;
      text += '\n';
    }
    try_print_stderr_text(text);
  }

  void store(SourceRecord& record, int32_t id) {
    GameRow& row = batch_.game_rows.emplace_back(std::move(record.row));
    row.game_id = id;
    batch_bytes_ += batch_bytes(row);
    if (record.shared_rows) {
      // The worker is done with the store: only this thread touches its rows until the
      // batch holding them is handed over.
      record.shared_rows->set_game_id(record.shared_first, record.shared_end, id);
      batch_.annotation_rows.add(
          AnnotationSlice{std::move(record.shared_rows), record.shared_first, record.shared_end});
    } else if (!record.annotations.empty()) {
      record.annotations.set_game_id(0, id);
      batch_.annotation_rows.add(std::move(record.annotations));
    }
  }

  bool follow_up(const SourceRecord& record) {
    if (!pending_.empty()) {
      if (log_.file) {
        log_issues(log_, pending_);
      } else {
        pending_.clear();
      }
    }
    if (is_dropped(record.kind) && config_.exit_on_error) {
      stop_ = write_issue_summary(log_, counters_.games, counters_.errors, truncated_);
      if (stop_.is_ok()) {
        stop_ = Status::input_error("");  // nothing more to say: the run ends with status 1
      }
      return false;
    }
    if (config_.progress) progress(record);
    if (batch_.game_rows.size() >= config_.batch_size ||
        (batch_bytes_ + batch_bytes(batch_.annotation_rows) >= kBatchByteBudget &&
         !batch_.game_rows.empty())) {
      if (Status handed = hand_off_batch(writer_, std::move(batch_)); !handed.is_ok()) {
        stop_ = std::move(handed);
        return false;
      }
      batch_ = take_spare_batch(writer_);
      batch_bytes_ = 0;
    }
    return true;
  }

  void progress(const SourceRecord& record) {
    if (rule_.count != ProgressRule::Count::games) {
      const uint64_t done = record.position + 1;
      if (config_.batch_size == 0 || done % config_.batch_size != 0) return;
      const unsigned __int128 share =
          rule_.end_position == 0 ? 0 : static_cast<unsigned __int128>(rule_.input_bytes) * done / rule_.end_position;
      const bool as_games = rule_.count == ProgressRule::Count::position_as_games;
      try_print_stderr_text(progress_line(as_games ? done : counters_.games, counters_.moves,
                                          counters_.errors, static_cast<uint64_t>(share)));
      return;
    }
    const uint64_t batch = config_.batch_size == 0 ? 1 : config_.batch_size;
    if (counters_.games / batch <= last_progress_ / batch) return;
    try_print_stderr_text(progress_line(counters_.games, counters_.moves, counters_.errors, record.bytes_read));
    last_progress_ = counters_.games;
  }

  const ImportConfig& config_;
  const ProgressRule rule_;
  WriterHandle& writer_;
  ErrorLog& log_;
  GameIds ids_;
  GameBatch batch_;
  ImportCounters counters_;
  uint64_t truncated_ = 0;
  std::vector<Issue> pending_;
  size_t batch_bytes_ = 0;  // about the memory the current batch's game rows take
  uint64_t to_skip_ = 0;
  uint64_t taken_ = 0;
  uint64_t last_progress_ = 0;
  std::function<Status()> ready_;
  Status stop_;
};

}  // namespace

std::string progress_line(uint64_t games, uint64_t moves, uint64_t errors, uint64_t bytes_read) {
  return JsonLine()
      .add("type", "progress")
      .add("games", games)
      .add("moves", moves)
      .add("errors", errors)
      .add("bytes_read", bytes_read)
      .line();
}

Status run_import(ImportConfig config, const ImportRunSettings& settings, const OpenRecordSource& open_source) {
  // Without an output there is nothing to open.
  const bool beside = settings.source_beside_database && config.output_dir.has_value();
  Result<WriterHandle> spawned = [&]() -> Result<WriterHandle> {
    // Until the writer has opened the database, nothing here touches the settings it uses.
    if (beside) return spawn_opening_writer([&config] { return open_native_database(config); });
    Result<std::optional<WriterSetup>> setup = open_native_database(config);
    if (!setup) return setup.status();
    return spawn_writer(std::move(*setup));
  }();
  if (!spawned) return spawned.status();
  WriterHandle writer = std::move(*spawned);
  ErrorLog log;
  bool ready = false;
  Status ready_status;
  // The database open and the error log, before any record is handled.
  auto get_ready = [&]() -> Status {
    ready = true;
    if (Status opened = wait_opened(writer); !opened.is_ok()) return ready_status = opened;
    if (settings.error_log_at_start) {
      Result<ErrorLog> opened = open_error_log(config.error_log, config.error_log_limit);
      if (!opened) return ready_status = opened.status();
      log = std::move(*opened);
    }
    return Status::ok();
  };
  if (!beside) {
    if (Status failed = get_ready(); !failed.is_ok()) return failed;
  }
  if (!settings.reader_takes_interrupts) take_import_interrupts();
  const auto start = std::chrono::steady_clock::now();

  // A source that cannot be opened ends the run; dropping the writer closes the database.
  Result<std::unique_ptr<RecordSource>> opened = open_source();
  if (!opened) {
    if (!ready) {
      if (Status failed = get_ready(); !failed.is_ok()) return failed;
    }
    return opened.status();
  }
  RecordSource& source = **opened;

  const uint64_t passed = source.select(config.skip, config.limit);
  ImportSequencer sequencer(config, source.progress_rule(), writer, log,
                            passed >= config.skip ? 0 : config.skip - passed,
                            ready ? std::function<Status()>() : std::function<Status()>(get_ready));
  const Status input_failure = source.read(sequencer);
  if (!ready) (void)get_ready();  // no record came
  if (!ready_status.is_ok()) return ready_status;
  if (const int signal = import_interrupt()) {
    log.file.reset();  // the lines so far, without a summary
    return end_interrupted_import(std::move(writer), signal);
  }
  if (!sequencer.stop().is_ok() || input_failure.code() == StatusCode::internal_error) {
    // The batches not yet stored are dropped; the writer finishes the one it holds. A writer
    // that failed ends the run with its own failure.
    if (Status stopped = stop_writer(std::move(writer)); !stopped.is_ok()) return stopped;
    return sequencer.stop().is_ok() ? input_failure : std::move(sequencer.stop());
  }

  std::vector<Issue>& pending = sequencer.pending_issues();
  source.finish(pending);
  log_issues(log, pending);
  if (!settings.error_log_at_start) {
    Result<ErrorLog> opened = open_error_log(config.error_log, config.error_log_limit);
    if (!opened) return opened.status();
    log = std::move(*opened);
  }
  const ImportCounters counters = sequencer.counters();
  if (Status written =
          write_issue_summary(log, counters.games, counters.errors, sequencer.truncated());
      !written.is_ok()) {
    return written;
  }
  const std::optional<std::string> title =
      settings.title_path ? file_stem_title(*settings.title_path) : std::nullopt;
  if (Status handed = sequencer.finish_batches(); !handed.is_ok()) return handed;
  // The setup it returns is dropped here, closing the database.
  if (const Status joined = join_writer(std::move(writer)).status(); !joined.is_ok()) return joined;
  if (const int signal = import_interrupt()) return interrupted_status(signal);
  if (config.output_dir) {
    if (Status written = write_manifest(*config.output_dir, source.writes_assets(), title);
        !written.is_ok()) {
      return written;
    }
  }
  if (Status printed =
          print_results(counters.games, counters.moves, counters.errors, sequencer.truncated(),
                        source.bytes_total(), config.output_dir, start, config.progress);
      !printed.is_ok()) {
    return printed;
  }
  return input_failure;
}

}  // namespace tavrik
