// The lists a game decoder reuses from game to game. Each thread that decodes owns one and
// hands it down, so decoding allocates only while a game is larger than every one before
// it. The classic format needs none of it; the 2CB decoder builds its move tree here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "chess/board.h"

namespace tavrik::chessbase {

// One node of the game tree built while decoding; nodes live in one list, addressed by
// index, the root (index 0) holding the start position and no move.
struct MoveNode {
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  uint32_t parent = kNone;
  uint32_t first_child = kNone;  // the main continuation
  uint32_t last_child = kNone;
  uint32_t next_sibling = kNone;  // the next alternative to this node's move
  uint32_t depth = 0;             // variations around this node
  chess::Board board;             // the position after the move
  chess::Move move;
  bool null_move = false;
};

struct GameDecodeScratch {
  std::vector<MoveNode> nodes;
  std::vector<uint32_t> remembered;
  struct Frame {
    uint32_t node;              // the node being expanded
    uint32_t next_alternative;  // the next alternative to emit, once started
    bool started;               // the main child has been emitted
    bool variation;             // ends a variation when done
  };
  size_t alternatives = 0;
  std::vector<Frame> frames;
};

}  // namespace tavrik::chessbase
