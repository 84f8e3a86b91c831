// Slider attacks against a square-by-square ray walk, on every square under many occupancies;
// the between and line tables against the same walk, for every pair of squares.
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

// The tables are constants: known while compiling, so nothing reads them before they are set.
static_assert(attacks::between(make_square(0, 0), make_square(7, 7)) == 0x0040201008040200ULL);
static_assert(attacks::line(make_square(1, 0), make_square(1, 5)) == (attacks::kFileA << 1));
static_assert(attacks::between(make_square(0, 0), make_square(1, 2)) == 0);
static_assert(attacks::line(kNoSquare, make_square(3, 3)) == 0);

TEST(LineTables, MatchARayWalkForEveryPair) {
  constexpr int kAll[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  // The squares from s in one direction up to the edge, or up to (without) `stop`.
  auto ray = [](Square s, const int* d, int stop) {
    Bitboard out = 0;
    for (int f = file_of(s) + d[0], r = rank_of(s) + d[1];
         f >= 0 && f < 8 && r >= 0 && r < 8 && make_square(f, r) != stop; f += d[0], r += d[1]) {
      out |= bit(make_square(f, r));
    }
    return out;
  };
  for (int a = 0; a < 64; ++a) {
    const Square sa = static_cast<Square>(a);
    for (int b = 0; b < 64; ++b) {
      const Square sb = static_cast<Square>(b);
      Bitboard between = 0;
      Bitboard line = 0;
      for (const auto& d : kAll) {
        if (a == b || !(ray(sa, d, -1) & bit(sb))) continue;
        const int back[2] = {-d[0], -d[1]};
        between = ray(sa, d, b);
        line = ray(sa, d, -1) | ray(sa, back, -1) | bit(sa);
      }
      ASSERT_EQ(attacks::between(sa, sb), between) << a << " " << b;
      ASSERT_EQ(attacks::line(sa, sb), line) << a << " " << b;
    }
    EXPECT_EQ(attacks::between(sa, kNoSquare), 0u);
    EXPECT_EQ(attacks::line(kNoSquare, sa), 0u);
  }
}

}  // namespace
}  // namespace tavrik::chess
