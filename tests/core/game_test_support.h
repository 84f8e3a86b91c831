// Helpers shared by the game-model tests: boards from FEN and moves from coordinate text.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "chess/board.h"

namespace tavrik::testing {

inline chess::Board board_from_fen(std::string_view fen,
                                   chess::CastlingMode mode = chess::CastlingMode::kStandard) {
  chess::FenResult r = chess::Board::from_fen(fen, mode);
  EXPECT_TRUE(r.board.has_value()) << fen << ": " << chess::fen_error_text(r.error);
  return r.board ? *r.board : chess::Board();
}

// The legal move whose coordinate text (castling as e1h1) is `uci`, if any.
inline std::optional<chess::Move> find_move(const chess::Board& b, std::string_view uci) {
  chess::MoveList list;
  b.legal_moves(list);
  for (const chess::Move m : list)
    if (chess::Board::uci(m) == uci) return m;
  return std::nullopt;
}

// A move built straight from coordinate text, legal or not (for error cases).
inline chess::Move raw_move(std::string_view uci) {
  chess::Move m;
  m.from = chess::make_square(uci[0] - 'a', uci[1] - '1');
  m.to = chess::make_square(uci[2] - 'a', uci[3] - '1');
  if (uci.size() > 4) {
    switch (uci[4]) {
      case 'n':
        m.promo = chess::kKnight;
        break;
      case 'b':
        m.promo = chess::kBishop;
        break;
      case 'r':
        m.promo = chess::kRook;
        break;
      default:
        m.promo = chess::kQueen;
        break;
    }
  }
  return m;
}

// Plays a blank-separated list of coordinate moves; fails the test on an illegal one.
inline chess::Board play_line(chess::Board b, std::string_view line) {
  std::istringstream in{std::string(line)};
  std::string word;
  while (in >> word) {
    const std::optional<chess::Move> m = find_move(b, word);
    EXPECT_TRUE(m.has_value()) << word << " is not legal in " << b.fen();
    if (!m) break;
    b.play(*m);
  }
  return b;
}

}  // namespace tavrik::testing
