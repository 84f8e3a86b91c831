// The buffers a thread reuses from game to game while writing PGN. The caller owns one per
// thread and hands it down, so formatting shares nothing and allocates little.
#pragma once

#include <string>
#include <vector>

#include "chess/board.h"

namespace tavrik {

// One line of play in progress in the movetext writer.
struct MovetextLine {
  chess::Board start;   // where the line began; a variation met at a line's start replays from here
  chess::Board board;   // the current position
  chess::Board before;  // the position before the last move, kept only when a variation follows it
  bool number_due = true;
  bool after_move = false;  // the last thing handled was a move (variations then replace it)
};

struct PgnWriteScratch {
  std::vector<MovetextLine> lines;  // the movetext writer's stack of open lines
  std::string movetext;             // one game's movetext before it is trimmed
  std::string tag_value;            // a tag value with its control characters blanked
};

}  // namespace tavrik
