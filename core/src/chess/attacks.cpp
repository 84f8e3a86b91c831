#include "chess/attacks.h"

namespace tavrik::chess::attacks {

Magic g_rook[64];
Magic g_bishop[64];
Bitboard g_between[65][65];
Bitboard g_line[65][65];

namespace {

// Sizes of all rook and bishop attack sets over their relevant occupancies.
constexpr int kRookEntries = 102400;
constexpr int kBishopEntries = 5248;
Bitboard g_rook_table[kRookEntries];
Bitboard g_bishop_table[kBishopEntries];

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

// Squares whose occupancy matters for a slider on s: the rays without their last square.
Bitboard relevant_mask(Square s, const int (*dirs)[2]) {
  Bitboard out = 0;
  for (int d = 0; d < 4; ++d) {
    int f = file_of(s) + dirs[d][0];
    int r = rank_of(s) + dirs[d][1];
    while (f + dirs[d][0] >= 0 && f + dirs[d][0] < 8 && r + dirs[d][1] >= 0 &&
           r + dirs[d][1] < 8) {
      out |= bit(make_square(f, r));
      f += dirs[d][0];
      r += dirs[d][1];
    }
  }
  return out;
}

struct Rng {
  uint64_t state;
  uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ULL;
  }
  uint64_t sparse() { return next() & next() & next(); }
};

// Finds a collision-free multiplier for each square by trial (deterministic seed) and fills
// the shared attack table.
void build_sliders(Magic* magics, Bitboard* table, const int (*dirs)[2], uint64_t seed) {
  Rng rng{seed};
  static Bitboard occs[4096];
  static Bitboard refs[4096];
  static int epoch[4096];
  int attempt = 0;
  Bitboard* next_table = table;
  for (int s = 0; s < 64; ++s) {
    Magic& m = magics[s];
    m.mask = relevant_mask(static_cast<Square>(s), dirs);
    const int bits = popcount(m.mask);
    m.shift = 64 - bits;
    m.table = next_table;
    int n = 0;
    Bitboard sub = 0;
    do {
      occs[n] = sub;
      refs[n] = ray_attacks(static_cast<Square>(s), sub, dirs);
      ++n;
      sub = (sub - m.mask) & m.mask;
    } while (sub);
    for (;;) {
      m.magic = rng.sparse();
      if (popcount((m.mask * m.magic) >> 56) < 6) continue;
      ++attempt;
      bool ok = true;
      for (int i = 0; i < n && ok; ++i) {
        const Bitboard idx = m.index_of(occs[i]);
        if (epoch[idx] != attempt) {
          epoch[idx] = attempt;
          next_table[idx] = refs[i];
        } else if (next_table[idx] != refs[i]) {
          ok = false;
        }
      }
      if (ok) break;
    }
    next_table += Bitboard{1} << bits;
  }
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
  Init() {
    build_sliders(g_rook, g_rook_table, kRookDirs, 0x9E3779B97F4A7C15ULL);
    build_sliders(g_bishop, g_bishop_table, kBishopDirs, 0xD1B54A32D192ED03ULL);
    build_lines();
  }
};

// Runs before ordinary static objects of other files, so boards built during their
// initialisation already see the tables.
__attribute__((init_priority(101))) Init g_init;

}  // namespace
}  // namespace tavrik::chess::attacks
