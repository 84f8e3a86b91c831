// A forward walk over the main line of a stored move list: variations are skipped, null
// moves are passed on the board, and each main-line move comes back decoded.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "chess/board.h"
#include "game/move_code.h"

namespace tavrik {

class MainLine {
 public:
  // Borrows both: `board` must hold the game's starting position and is played forward.
  MainLine(const std::vector<MoveCode>& moves, chess::Board& board)
      : moves_(moves), board_(board) {}

  // The next main-line code and its move, already played on the board; nothing once the
  // list is exhausted or a code cannot be replayed (and for every call after that).
  std::optional<std::pair<MoveCode, chess::Move>> next();

 private:
  const std::vector<MoveCode>& moves_;
  chess::Board& board_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  bool finished_ = false;
};

}  // namespace tavrik
