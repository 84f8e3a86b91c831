// The games of one window of game ids, in ascending id order, formatted, as the readers
// hand them to the PGN sink; and the channel that carries them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "pgn_writer/export_game.h"

namespace tavrik {

struct ExportBatch {
  std::vector<int32_t> game_ids;
  std::vector<FormattedGame> games;  // one per id: the PGN text or the skip reason
};

// Room for one batch: the sender prepares the next window while this one waits.
struct ExportChannel {
  using Sender = tavrik::Sender<ExportBatch>;
  using Receiver = tavrik::Receiver<ExportBatch>;
  static std::pair<Sender, Receiver> make() { return make_channel<ExportBatch>(1); }
};

}  // namespace tavrik
