#include "chess/attacks.h"

namespace tavrik::chess::attacks {

Bitboard g_between[65][65];
Bitboard g_line[65][65];

namespace {

constexpr int kRookDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int kBishopDirs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// Walks the four rays from s, stopping at the first occupied square (which is included).
Bitboard ray_attacks(Square s, Bitboard occ, const int (*dirs)[2]) {
  Bitboard out = 0;
  for (int d = 0; d < 4; ++d) {
    int f = file_of(s) + dirs[d][0];
    int r = rank_of(s) + dirs[d][1];
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
      const Bitboard b = bit(make_square(f, r));
      out |= b;
      if (occ & b) break;
      f += dirs[d][0];
      r += dirs[d][1];
    }
  }
  return out;
}

void build_lines() {
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      if (a == b) continue;
      const Square sa = static_cast<Square>(a);
      const Square sb = static_cast<Square>(b);
      const int df = file_of(sb) - file_of(sa);
      const int dr = rank_of(sb) - rank_of(sa);
      if (!(df == 0 || dr == 0 || df == dr || df == -dr)) continue;
      const bool straight = df == 0 || dr == 0;
      const int(*dirs)[2] = straight ? kRookDirs : kBishopDirs;
      g_line[a][b] = (ray_attacks(sa, 0, dirs) & ray_attacks(sb, 0, dirs)) | bit(sa) | bit(sb);
      g_between[a][b] = ray_attacks(sa, bit(sb), dirs) & ray_attacks(sb, bit(sa), dirs);
    }
  }
}

struct Init {
  Init() { build_lines(); }
};

// Runs before ordinary static objects of other files, so boards built during their
// initialisation already see the tables.
__attribute__((init_priority(101))) Init g_init;

}  // namespace
}  // namespace tavrik::chess::attacks
