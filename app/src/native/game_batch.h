// One hand-off from a reader to the writer thread: the rows of up to --batch-size games
// and their annotation rows, in reading order.
#pragma once

#include <vector>

#include "game/annotation_parts.h"
#include "game/records.h"

namespace tavrik {

struct GameBatch {
  std::vector<GameRow> game_rows;
  // Each carries its game's game_id; held as the parts the readers built them in.
  AnnotationParts annotation_rows;

  // A batch with the room readers start every batch with (grows beyond it when needed).
  static GameBatch with_default_room() {
    GameBatch batch;
    batch.game_rows.reserve(10000);
    return batch;
  }
};

}  // namespace tavrik
