// The games of one window of game ids, in ascending id order, as the reader hands them to
// the PGN sink; and the channel that carries them.
#pragma once

#include <utility>
#include <vector>

#include "base/channel.h"
#include "pgn_writer/export_game.h"

namespace tavrik {

struct ExportBatch {
  std::vector<ExportGame> games;
};

// Room for one batch: the reader reads the next window while the sink writes this one.
struct ExportChannel {
  using Sender = tavrik::Sender<ExportBatch>;
  using Receiver = tavrik::Receiver<ExportBatch>;
  static std::pair<Sender, Receiver> make() { return make_channel<ExportBatch>(1); }
};

}  // namespace tavrik
