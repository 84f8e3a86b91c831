// Slider attacks against a square-by-square ray walk, on every square under many occupancies.
#include "chess/attacks.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tavrik::chess {
namespace {

Bitboard walk(Square s, Bitboard occ, const int (*dirs)[2]) {
  Bitboard out = 0;
  for (int d = 0; d < 4; ++d) {
    int f = file_of(s) + dirs[d][0];
    int r = rank_of(s) + dirs[d][1];
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
      out |= bit(make_square(f, r));
      if (occ & bit(make_square(f, r))) break;
      f += dirs[d][0];
      r += dirs[d][1];
    }
  }
  return out;
}

TEST(SliderAttacks, MatchARayWalkOnEverySquare) {
  constexpr int kRook[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  constexpr int kBishop[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  uint64_t state = 0x9E3779B97F4A7C15ULL;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int s = 0; s < 64; ++s) {
    const Square sq = static_cast<Square>(s);
    // Empty, full, and random boards from sparse to dense; the slider's own square may be
    // set or not.
    Bitboard boards[2 + 3 * 200] = {0, ~Bitboard{0}};
    int n = 2;
    for (int i = 0; i < 200; ++i) {
      boards[n++] = next() & next() & next();
      boards[n++] = next() & next();
      boards[n++] = next();
    }
    for (int i = 0; i < n; ++i) {
      const Bitboard occ = boards[i];
      ASSERT_EQ(attacks::rook(sq, occ), walk(sq, occ, kRook)) << s << " " << occ;
      ASSERT_EQ(attacks::bishop(sq, occ), walk(sq, occ, kBishop)) << s << " " << occ;
      ASSERT_EQ(attacks::queen(sq, occ), walk(sq, occ, kRook) | walk(sq, occ, kBishop));
    }
  }
}

}  // namespace
}  // namespace tavrik::chess
