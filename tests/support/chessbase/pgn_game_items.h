// PGN movetext as the ChessBase writers take a game: a walk_movetext handler that resolves
// each SAN move against the position of its line (a variation replaces the move before it)
// and records it as a game item.
#pragma once

#include <string_view>
#include <vector>

#include "chess/board.h"
#include "notation/san_reader.h"
#include "pgn/movetext.h"
#include "support/chessbase/classic_game_writer.h"

namespace tavrik::test {

struct PgnItemsHandler : MovetextHandler {
  std::vector<GameItem> items;
  bool failed = false;  // a move that does not resolve, or a null move in check

  // True once the walk is over when every variation was closed.
  bool lines_closed() const { return lines_.empty(); }

  void on_begin_variation() {
    lines_.push_back({board_, before_});
    board_ = before_;
    items.push_back({GameItem::kBegin, {}});
  }
  void on_end_variation() {
    if (lines_.empty()) return;
    board_ = lines_.back().board;
    before_ = lines_.back().before;
    lines_.pop_back();
    items.push_back({GameItem::kEnd, {}});
  }
  void on_null_move(uint32_t) {
    before_ = board_;
    if (!board_.play_null()) failed = true;
    items.push_back({GameItem::kNull, {}});
  }
  bool on_move(std::string_view san, uint32_t) {
    const auto move = san_to_move(board_, san);
    if (!move) {
      failed = true;
      return false;
    }
    before_ = board_;
    board_.play(*move);
    items.push_back({GameItem::kMove, *move});
    return true;
  }

 private:
  struct Line {
    chess::Board board, before;
  };
  std::vector<Line> lines_;
  chess::Board board_ = chess::Board::startpos();
  chess::Board before_ = board_;  // the position before the last move of the current line
};

}  // namespace tavrik::test
