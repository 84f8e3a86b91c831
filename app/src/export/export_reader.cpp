#include "export/export_reader.h"

#include <limits>
#include <utility>

#include "columnar/game_window_reader.h"

namespace tavrik {

Status send_to_pgn_writer(ExportChannel::Sender& sender, ExportBatch batch) {
  if (!sender.send(std::move(batch))) return Status::input_error("PGN writer stopped");
  return Status::ok();
}

Status export_reader(DuckDatabase& connection, int64_t window, ExportChannel::Sender& sender) {
  constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
  std::string error;
  std::optional<GameWindowReader> reader = GameWindowReader::prepare(connection, error);
  if (!reader) return Status::input_error(error);

  std::optional<int64_t> min_id, max_id;
  if (Status err = reader->bounds(min_id, max_id); !err.is_ok()) return err;
  if (!min_id || !max_id) return Status::ok();

  int64_t lo = *min_id;
  while (lo <= *max_id) {
    const int64_t hi = lo > kI64Max - window ? kI64Max : lo + window;
    ExportBatch batch;
    if (Status err = reader->read(lo, hi, batch.games); !err.is_ok()) return err;
    if (!batch.games.empty()) {
      if (Status err = send_to_pgn_writer(sender, std::move(batch)); !err.is_ok()) return err;
      lo = hi;
      continue;
    }
    std::optional<int64_t> next;
    if (Status err = reader->next_id(hi, next); !err.is_ok()) return err;
    if (!next) return Status::ok();
    lo = *next;
  }
  return Status::ok();
}

}  // namespace tavrik
