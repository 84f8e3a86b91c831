// is_legal (which finds only the moving piece's pin) agrees with the full move list for
// every from/to/promotion along random games, null moves included.
#include <gtest/gtest.h>

#include <cstdint>

#include "chess/board.h"

namespace tavrik::chess {
namespace {

// The promotion piece counts in the match: the same two squares with another piece are a different
// move.
bool listed(const MoveList& moves, Move m) {
  for (int i = 0; i < moves.size; ++i) {
    const Move& x = moves.moves[i];
    if (x.from == m.from && x.to == m.to && x.promo == m.promo) return true;
  }
  return false;
}

TEST(BoardIsLegal, AgreesWithTheMoveListAlongRandomGames) {
  uint64_t seed = 0x2545F4914F6CDD1DULL;
  auto next = [&] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  const PieceKind promos[] = {kNoKind, kKnight, kBishop, kRook, kQueen};
  for (int game = 0; game < 25; ++game) {
    Board b = Board::startpos();
    for (int ply = 0; ply < 200; ++ply) {
      MoveList moves;
      b.legal_moves(moves);
      // Worked out once per position and passed in, because the loops below ask is_legal 64 * 64 *
      // 5 = 20480 times.
      const Bitboard checkers = b.checkers();
      for (Square from = 0; from < 64; ++from) {
        for (Square to = 0; to < 64; ++to) {
          for (PieceKind promo : promos) {
            const Move m{from, to, promo};
            ASSERT_EQ(b.is_legal(m, checkers), listed(moves, m))
                << b.fen() << " " << int(from) << "-" << int(to) << " " << int(promo);
          }
        }
      }
      // Leaves only after the loops, so a mate or stalemate is compared too, and before the modulo
      // by moves.size, which would divide by zero.
      if (moves.size == 0) break;
      // A null move is played only out of check, about one time in 16.
      if (next() % 16 == 0 && checkers == 0) {
        b.play_null();
      } else {
        b.play(moves.moves[next() % static_cast<uint64_t>(moves.size)]);
      }
    }
  }
}

}  // namespace
}  // namespace tavrik::chess
