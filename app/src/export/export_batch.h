// The games of one window of game ids, in ascending id order, as the reader hands them to
// the PGN sink; and the channel that carries them.
#pragma once

#include <vector>

#include "export/one_slot_channel.h"
#include "pgn_writer/export_game.h"

namespace tavrik {

struct ExportBatch {
  std::vector<ExportGame> games;
};

using ExportChannel = OneSlotChannel<ExportBatch>;

}  // namespace tavrik
