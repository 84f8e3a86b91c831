#include "export/export_reader.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/checked_worker.h"
#include "columnar/game_window_reader.h"

namespace tavrik {
namespace {

// One reader thread's connection and statements, and how its thread ended. The reader
// is declared after the connection so that its statements go first.
struct ReaderSlot {
  DuckConnection connection;
  std::optional<GameWindowReader> reader;
  Status status;
};

// Lets the readers take the windows below a bound that the main thread raises; once closed,
// no further window.
class WindowGate {
 public:
  explicit WindowGate(size_t open) : open_(open) {}

  // Whether window k may be read, waiting while it is not open yet; false once closed.
  bool wait_for(size_t k) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return k < open_ || closed_; });
    return !closed_;
  }
  void open_below(size_t bound) {
    {
      std::lock_guard lock(mutex_);
      open_ = bound;
    }
    changed_.notify_all();
  }
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t open_;
  bool closed_ = false;
};

constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();

int64_t saturating_add(int64_t a, int64_t b) { return a > kI64Max - b ? kI64Max : a + b; }

// The games, formatted; a formatter that throws or loses games is an internal failure.
Status format_games(std::span<const ExportGame> games, SliceFormatter formatter, ExportBatch& batch) {
  try {
    batch.games = formatter(games);
  } catch (...) {
    return Status::internal_error(PGN_FORMATTING_PANICKED);
  }
  if (batch.games.size() != games.size()) return Status::internal_error(PGN_FORMATTING_PANICKED);
  batch.game_ids.reserve(games.size());
  for (const ExportGame& game : games) batch.game_ids.push_back(game.game_id);
  return Status::ok();
}

// Reads windows first, first + step, ...: the games of the whole window at once (a query
// per window costs about as much whatever its width), their annotations, formatting and
// sending in EXPORT_WINDOW_PARTS parts (the annotation rows are most of the memory). Every
// part is sent, empty ones too, so that the receiving side can take them back in order.
Status read_windows(GameWindowReader& reader, const std::vector<int64_t>& starts, size_t first, size_t step,
                    int64_t window, SliceFormatter formatter, ExportChannel::Sender& sender, WindowGate& gate) {
  const int64_t part = std::max<int64_t>(1, window / EXPORT_WINDOW_PARTS + (window % EXPORT_WINDOW_PARTS != 0));
  std::vector<ExportGame> games;
  for (size_t k = first; k < starts.size(); k += step) {
    if (!gate.wait_for(k)) return Status::ok();  // the main thread has stopped
    const int64_t lo = starts[k];
    const int64_t hi = saturating_add(lo, window);
    games.clear();
    if (Status err = reader.read_games(lo, hi, games); !err.is_ok()) return err;
    size_t at = 0;
    for (int64_t p = 0; p < EXPORT_WINDOW_PARTS; ++p) {
      const int64_t from = std::min(saturating_add(lo, p * part), hi);
      const int64_t to = p + 1 == EXPORT_WINDOW_PARTS ? hi : std::min(saturating_add(from, part), hi);
      size_t end = at;
      while (end < games.size() && games[end].game_id < to) ++end;
      const std::span<ExportGame> slice = std::span<ExportGame>(games).subspan(at, end - at);
      ExportBatch batch;
      if (from < to) {
        if (Status err = reader.read_annotations(from, to, slice); !err.is_ok()) return err;
      }
      if (Status err = format_games(slice, formatter, batch); !err.is_ok()) return err;
      for (ExportGame& game : slice) game = ExportGame{};  // freed before a wait for room
      if (Status err = send_to_pgn_writer(sender, std::move(batch)); !err.is_ok()) return err;
      at = end;
    }
  }
  return Status::ok();
}

}  // namespace

Status send_to_pgn_writer(ExportChannel::Sender& sender, ExportBatch batch) {
  if (!sender.send(std::move(batch))) return Status::input_error("PGN writer stopped");
  return Status::ok();
}

bool is_formatting_failure(const Status& status) {
  return status.code() == StatusCode::internal_error && status.message() == PGN_FORMATTING_PANICKED;
}

Status export_reader(DuckDatabase& database, int64_t window, ExportChannel::Sender& sender, unsigned readers,
                     SliceFormatter formatter, const ReaderPause& pause) {
  window = std::max<int64_t>(window, 1);
  Result<std::vector<int64_t>> planned = game_window_starts(database.connection(), window);
  if (!planned) return planned.status();
  const std::vector<int64_t>& starts = *planned;
  if (starts.empty()) return Status::ok();
  const size_t count = std::clamp<size_t>(readers, 1, starts.size());

  // Every statement is prepared before any thread starts, so a missing table fails alike
  // on any number of readers.
  std::vector<ReaderSlot> slots(count);
  for (ReaderSlot& slot : slots) {
    std::optional<DuckConnection> connection = database.connect_again();
    if (!connection) return Status::input_error("cannot connect to the database");
    slot.connection = std::move(*connection);
    Result<GameWindowReader> prepared = GameWindowReader::prepare(slot.connection.get());
    if (!prepared) return prepared.status();
    slot.reader.emplace(std::move(*prepared));
  }

  const size_t between_pauses = pause.windows != 0 && pause.run ? pause.windows : starts.size();
  WindowGate gate(between_pauses);
  std::vector<ExportChannel::Receiver> from_readers;
  std::vector<CheckedWorker> workers;
  from_readers.reserve(count);
  workers.reserve(count);
  Status failure;
  for (size_t r = 0; r < count && failure.is_ok(); ++r) {
    // Room for a whole window's parts: the next reader's window is read meanwhile.
    auto [to_main, from_reader] = make_channel<ExportBatch>(EXPORT_WINDOW_PARTS);
    from_readers.push_back(std::move(from_reader));
    // The thread's sending end goes with its body, so the main thread sees the end of
    // the channel however the body stops.
    Result<CheckedWorker> worker = CheckedWorker::start(
        [&slot = slots[r], &starts, &gate, r, count, window, formatter, to_main = std::move(to_main)]() mutable {
          slot.status = read_windows(*slot.reader, starts, r, count, window, formatter, to_main, gate);
          to_main.close();
        });
    if (!worker) {
      failure = Status::internal_error("failed to spawn thread");
      break;
    }
    workers.push_back(std::move(*worker));
  }

  // Windows come back in order: the parts of window k from reader k % count. A reader
  // whose channel ends early has stopped at that window. Once every window below the
  // gate's bound is in, no reader is inside DuckDB: the pause runs then.
  std::optional<size_t> stopped;
  size_t open_below = between_pauses;
  for (size_t k = 0; k < starts.size() && failure.is_ok() && !stopped; ++k) {
    for (int64_t p = 0; p < EXPORT_WINDOW_PARTS && failure.is_ok(); ++p) {
      std::optional<ExportBatch> batch = from_readers[k % count].receive();
      if (!batch) {
        stopped = k % count;
        break;
      }
      if (!batch->game_ids.empty()) failure = send_to_pgn_writer(sender, std::move(*batch));
    }
    if (failure.is_ok() && !stopped && k + 1 == open_below && open_below < starts.size()) {
      failure = pause.run();
      if (failure.is_ok()) gate.open_below(open_below += between_pauses);
    }
  }
  // Readers still waiting to send or to read see the end; then every one is joined.
  gate.close();
  for (ExportChannel::Receiver& receiver : from_readers) receiver.close();
  std::vector<Status> joined;
  for (CheckedWorker& worker : workers) joined.push_back(worker.join("export reader thread panicked"));

  if (!failure.is_ok()) return failure;
  if (stopped) {
    if (!joined[*stopped].is_ok()) return joined[*stopped];
    if (!slots[*stopped].status.is_ok()) return slots[*stopped].status;
    return Status::internal_error("export reader thread stopped early");
  }
  return Status::ok();
}

}  // namespace tavrik
