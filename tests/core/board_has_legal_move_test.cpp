// has_legal_move agrees with the full move list along many random games, mates and
// stalemates included (its quick path skips the pin scan for pieces off the king's lines).
#include <gtest/gtest.h>

#include <cstdint>

#include "chess/board.h"

namespace tavrik::chess {
namespace {

TEST(BoardHasLegalMove, AgreesWithTheMoveListAlongRandomGames) {
  uint64_t seed = 0x9E3779B97F4A7C15ULL;
  auto next = [&] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  int ends = 0;
  for (int game = 0; game < 400; ++game) {
    Board b = Board::startpos();
    for (int ply = 0; ply < 300; ++ply) {
      MoveList moves;
      b.legal_moves(moves);
      ASSERT_EQ(b.has_legal_move(), moves.size > 0) << b.fen();
      if (moves.size == 0) {
        ++ends;
        break;
      }
      b.play(moves.moves[next() % static_cast<uint64_t>(moves.size)]);
    }
  }
  EXPECT_GT(ends, 0);
}

TEST(BoardHasLegalMove, PinnedAndCheckedPositions) {
  const struct {
    const char* fen;
    bool any;
  } cases[] = {
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false},        // stalemate
      {"6rk/6pp/8/8/8/8/8/K5R1 b - - 0 1", true},        // pawns on the king's lines only
      {"7k/6pp/8/8/8/8/8/K5R1 w - - 0 1", true},
      {"k7/8/8/8/8/8/1q6/K7 w - - 0 1", true},           // the king takes the queen
      {"k7/8/8/8/8/2b5/1q6/K7 w - - 0 1", false},        // mate
      {"k7/8/8/8/8/8/p7/K1r5 w - - 0 1", true},          // check by the rook: Kb2
      {"6k1/8/8/8/8/8/5PPP/3r2K1 w - - 0 1", false},     // mate along the first rank
      {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", true},       // pinned knight, the king moves
  };
  for (const auto& c : cases) {
    const FenResult r = Board::from_fen(c.fen, CastlingMode::kStandard);
    ASSERT_TRUE(r.board) << c.fen;
    MoveList moves;
    r.board->legal_moves(moves);
    EXPECT_EQ(moves.size > 0, c.any) << c.fen;
    EXPECT_EQ(r.board->has_legal_move(), c.any) << c.fen;
  }
}

}  // namespace
}  // namespace tavrik::chess
