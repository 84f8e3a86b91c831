/*
 * Keeps a cursor and a nesting depth, and plays only what lies at depth 0, so each code is decoded
 * against the position reached by the main-line moves before it.
 */
#include "game/main_line.h"

namespace tavrik {

std::optional<std::pair<MoveCode, chess::Move>> MainLine::next() {
  while (!finished_ && pos_ < moves_.size()) {
    const MoveCode code = moves_[pos_++];
    if (code == VARIATION_END_CODE) {
      // An unmatched end code leaves the depth at 0 rather than hiding later moves.
      if (depth_ > 0) --depth_;
      continue;
    }
    if (code == VARIATION_START_CODE) {
      ++depth_;
      continue;
    }
    if (depth_ > 0) continue;
    if (code == NULL_MOVE_CODE) {
      if (!board_.play_null()) finished_ = true;
      continue;
    }
    const std::optional<chess::Move> move = decode_move_code(board_, code);
    if (!move) {
      finished_ = true;
      break;
    }
    board_.play(*move);
    return std::pair{code, *move};
  }
  finished_ = true;
  return std::nullopt;
}

}  // namespace tavrik
