#include "export/export_reader.h"

#include <limits>
#include <utility>

#include "columnar/game_window_reader.h"

namespace tavrik {

std::optional<std::string> send_to_pgn_writer(ExportChannel::Sender& sender, ExportBatch batch) {
  if (!sender.send(std::move(batch))) return std::string("PGN writer stopped");
  return std::nullopt;
}

std::optional<std::string> export_reader(DuckDatabase& connection, int64_t window,
                                         ExportChannel::Sender& sender) {
  constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
  std::string error;
  std::optional<GameWindowReader> reader = GameWindowReader::prepare(connection, error);
  if (!reader) return error;

  std::optional<int64_t> min_id, max_id;
  if (auto err = reader->bounds(min_id, max_id)) return err;
  if (!min_id || !max_id) return std::nullopt;

  int64_t lo = *min_id;
  while (lo <= *max_id) {
    const int64_t hi = lo > kI64Max - window ? kI64Max : lo + window;
    ExportBatch batch;
    if (auto err = reader->read(lo, hi, batch.games)) return err;
    if (!batch.games.empty()) {
      if (auto err = send_to_pgn_writer(sender, std::move(batch))) return err;
      lo = hi;
      continue;
    }
    std::optional<int64_t> next;
    if (auto err = reader->next_id(hi, next)) return err;
    if (!next) return std::nullopt;
    lo = *next;
  }
  return std::nullopt;
}

}  // namespace tavrik
