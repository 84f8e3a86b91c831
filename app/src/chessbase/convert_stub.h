// Stand-in for the game converter until it lands in core: the state the loop and the
// converter share, and a converter that replays the moves and fills the basic columns.
#pragma once

#include <cstdint>
#include <vector>

#include "chessbase/source.h"
#include "game/issue.h"
#include "game/records.h"

namespace tavrik::chessbase {

struct CbImportState {
  std::vector<Issue> issues;
  std::vector<GameRow> game_rows;
  std::vector<AnnotationRow> annotation_rows;
  uint64_t games = 0;
  uint64_t moves = 0;
  uint64_t errors = 0;
  uint64_t truncated = 0;
  int64_t next_game_id = 1;
  bool ids_exhausted = false;

  explicit CbImportState(int32_t game_id_offset) : next_game_id(int64_t{game_id_offset} + 1) {
    game_rows.reserve(10000);
    annotation_rows.reserve(16384);
  }
};

void convert_chessbase_game(CbImportState& state, const ChessbaseSource& source, uint64_t i,
                            const CbGameHeader& header);

}  // namespace tavrik::chessbase
