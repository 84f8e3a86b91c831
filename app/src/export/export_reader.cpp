#include "export/export_reader.h"

#include <algorithm>
#include <limits>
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

// The window's games, formatted; a formatter that throws or loses games is an internal
// failure.
Status format_window(std::vector<ExportGame>& games, SliceFormatter formatter, ExportBatch& batch) {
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

// Reads and formats windows first, first + step, ... and sends each batch, empty ones
// too, so that the receiving side can take them back in window order.
Status read_windows(GameWindowReader& reader, const std::vector<int64_t>& starts, size_t first, size_t step,
                    int64_t window, SliceFormatter formatter, ExportChannel::Sender& sender) {
  constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
  std::vector<ExportGame> games;
  for (size_t k = first; k < starts.size(); k += step) {
    const int64_t lo = starts[k];
    const int64_t hi = lo > kI64Max - window ? kI64Max : lo + window;
    games.clear();
    if (Status err = reader.read(lo, hi, games); !err.is_ok()) return err;
    ExportBatch batch;
    if (Status err = format_window(games, formatter, batch); !err.is_ok()) return err;
    games.clear();  // freed before a wait for room
    if (Status err = send_to_pgn_writer(sender, std::move(batch)); !err.is_ok()) return err;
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
                     SliceFormatter formatter) {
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

  std::vector<ExportChannel::Receiver> from_readers;
  std::vector<CheckedWorker> workers;
  from_readers.reserve(count);
  workers.reserve(count);
  Status failure;
  for (size_t r = 0; r < count && failure.is_ok(); ++r) {
    auto [to_main, from_reader] = ExportChannel::make();
    from_readers.push_back(std::move(from_reader));
    // The thread's sending end goes with its body, so the main thread sees the end of
    // the channel however the body stops.
    Result<CheckedWorker> worker = CheckedWorker::start(
        [&slot = slots[r], &starts, r, count, window, formatter, to_main = std::move(to_main)]() mutable {
          slot.status = read_windows(*slot.reader, starts, r, count, window, formatter, to_main);
          to_main.close();
        });
    if (!worker) {
      failure = Status::internal_error("failed to spawn thread");
      break;
    }
    workers.push_back(std::move(*worker));
  }

  // Windows come back in order: window k from reader k % count. A reader whose channel
  // ends early has stopped at that window.
  std::optional<size_t> stopped;
  for (size_t k = 0; k < starts.size() && failure.is_ok(); ++k) {
    std::optional<ExportBatch> batch = from_readers[k % count].receive();
    if (!batch) {
      stopped = k % count;
      break;
    }
    if (batch->game_ids.empty()) continue;
    failure = send_to_pgn_writer(sender, std::move(*batch));
  }
  // Readers still waiting to send see the end; then every one is joined.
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
