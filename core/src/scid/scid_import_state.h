// What the SCID import loop hands process_scid_game for every game: the rows gathered for
// the current batch, the running counts and the next game id. Owned by the loop.
#pragma once

#include <cstdint>
#include <vector>

#include "game/records.h"
#include "scid/scid_decode_scratch.h"

namespace tavrik {

struct ScidCounters {
  uint64_t games = 0;   // games appended
  uint64_t moves = 0;   // moves played while decoding (failed games' moves included)
  uint64_t errors = 0;  // games left out
};

struct ScidImportState {
  // The batch being filled; the loop moves both lists to the writer when it is full.
  std::vector<GameRow> game_rows;
  std::vector<AnnotationRow> annotation_rows;
  ScidCounters counters;
  int64_t next_game_id = 1;  // game_id_offset + 1 at the start
  bool is_scid4 = true;
  // Set when a game needed an id above 2147483647; that game was not decoded and the loop
  // must end the import.
  bool ids_exhausted = false;
  ScidDecodeScratch scratch;  // buffers reused from game to game

  ScidImportState(int32_t game_id_offset, bool scid4)
      : next_game_id(int64_t{game_id_offset} + 1), is_scid4(scid4) {
    start_batch();
  }

  // Empty lists with the room every batch starts with.
  void start_batch() {
    game_rows = {};
    annotation_rows = {};
    game_rows.reserve(10000);
    annotation_rows.reserve(16384);
  }
};

}  // namespace tavrik
