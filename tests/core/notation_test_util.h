// Small helpers shared by the notation tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "chess/board.h"

namespace tavrik::testing {

// A board from a FEN that must be valid (standard castling letters or Shredder letters).
inline chess::Board board_of(std::string_view fen) {
  chess::FenResult r = chess::Board::from_fen(fen, chess::CastlingMode::kStandard);
  if (r.error == chess::FenError::kCastling) {
    r = chess::Board::from_fen(fen, chess::CastlingMode::kChess960);
  }
  EXPECT_TRUE(r.board.has_value()) << fen << ": " << chess::fen_error_text(r.error);
  return r.board ? *r.board : chess::Board::startpos();
}

inline constexpr std::string_view kStartFen =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
inline constexpr std::string_view kKiwipeteFen =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

}  // namespace tavrik::testing
