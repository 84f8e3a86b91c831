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

// Multipliers found once by the trial search below (fixed seeds); with them start-up only
// fills the tables. Should one ever collide, the search runs for that square.
constexpr Bitboard kRookMagics[64] = {
    0x1080004008801020ULL, 0x0840092002c03000ULL, 0x1900200010400900ULL,
    0x0880100008000480ULL, 0x4200100420080200ULL, 0x8100020100080400ULL,
    0x0200040110886200ULL, 0x0200008040220411ULL, 0x0404800084400220ULL,
    0x0000401000402000ULL, 0x0086001081220440ULL, 0x0408800800100280ULL,
    0x000a001201040820ULL, 0x8848800200840080ULL, 0x4001000100040200ULL,
    0x0442000102105084ULL, 0x9080010020804100ULL, 0x0040404000201009ULL,
    0x0000808010002009ULL, 0x2200090021d00100ULL, 0x0008008008040080ULL,
    0x0004004002010040ULL, 0x0011040008015042ULL, 0x00000a0001768104ULL,
    0x0000800080204009ULL, 0x2010004140002001ULL, 0x9800200280100080ULL,
    0x1000100080080080ULL, 0x0442000a00049020ULL, 0x2100040080020080ULL,
    0x0800120400900148ULL, 0x0010040a00128541ULL, 0x2800804000800030ULL,
    0x1010002000400041ULL, 0x4000200011004100ULL, 0x0610008410800800ULL,
    0x0400802402800800ULL, 0xc100020080800400ULL, 0x0002000802000401ULL,
    0x0182085882000401ULL, 0x0220204000808000ULL, 0x2860100040024022ULL,
    0x0001002004110040ULL, 0x99101042000a0020ULL, 0x0004080004008080ULL,
    0x0010040002008080ULL, 0x2012004881020004ULL, 0x8300842444820011ULL,
    0x0088403882010200ULL, 0x0820400080210100ULL, 0x0110910040a00300ULL,
    0x0801100280080480ULL, 0x0242009008200600ULL, 0x1002000489500200ULL,
    0x0040800200010080ULL, 0x0091800041000080ULL, 0x0000209300488001ULL,
    0x04c1002414824001ULL, 0x020020000b001041ULL, 0x7000100004200901ULL,
    0x8002002004100802ULL, 0x30010002084c0007ULL, 0x0888221800813004ULL,
    0x4000002840840112ULL,
};

constexpr Bitboard kBishopMagics[64] = {
    0x2048017020910100ULL, 0x0044410424008008ULL, 0x040828a400900000ULL,
    0x8002209200022000ULL, 0x0002021000540002ULL, 0x0021018840000000ULL,
    0x00009e8420204002ULL, 0x00a0920110084480ULL, 0x4003062018010110ULL,
    0x0221046812004e09ULL, 0x01e11002958912a0ULL, 0x0000044410804000ULL,
    0x0000821210000080ULL, 0x080201102210a800ULL, 0x0080040411045004ULL,
    0x00704a1842021000ULL, 0x1005061070322800ULL, 0x0018001010410444ULL,
    0x0010000800401420ULL, 0x2204002844000800ULL, 0x2052020412022280ULL,
    0x000a020101008208ULL, 0x0040400201042000ULL, 0x03e1082040480410ULL,
    0x1004200004208414ULL, 0x08700400984808c8ULL, 0x0088080004004410ULL,
    0x008c0240140100a2ULL, 0x0008840001822000ULL, 0x0050088001080100ULL,
    0x98140840040a2200ULL, 0x3002020900210110ULL, 0x1004040640206000ULL,
    0x1090909000840400ULL, 0x9002444810100020ULL, 0x4000020080080080ULL,
    0x0028020400011010ULL, 0x0290808300020100ULL, 0x8010020882004410ULL,
    0x0604010040082c20ULL, 0x20040104c0801008ULL, 0x6004208424001050ULL,
    0x1002840041000800ULL, 0x0200042018000102ULL, 0xa8002000a0821c00ULL,
    0x0040080802201910ULL, 0x0222620444000100ULL, 0x0002080041020088ULL,
    0x1500820110401050ULL, 0x0000492090100080ULL, 0x0900410041100000ULL,
    0x0302000420880000ULL, 0x0010501202020020ULL, 0x0008200490049040ULL,
    0x0462080214a40120ULL, 0x2421310102008100ULL, 0x2400420080884060ULL,
    0x0800804406184208ULL, 0x0b0080124a084400ULL, 0x082e082300840412ULL,
    0x6051049040082200ULL, 0xc610211002102101ULL, 0x0000048808010433ULL,
    0x0010200804405440ULL,
};

// Fills the attack sets of one square with multiplier m.magic; false on a collision.
bool fill_square(Magic& m, Bitboard* table, const Bitboard* occs, const Bitboard* refs, int n,
                 int* epoch, int attempt) {
  for (int i = 0; i < n; ++i) {
    const Bitboard idx = m.index_of(occs[i]);
    if (epoch[idx] != attempt) {
      epoch[idx] = attempt;
      table[idx] = refs[i];
    } else if (table[idx] != refs[i]) {
      return false;
    }
  }
  return true;
}

void build_sliders(Magic* magics, Bitboard* table, const int (*dirs)[2], const Bitboard* known,
                   uint64_t seed) {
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
    m.magic = known[s];
    bool ok = fill_square(m, next_table, occs, refs, n, epoch, ++attempt);
    while (!ok) {
      m.magic = rng.sparse();
      if (popcount((m.mask * m.magic) >> 56) < 6) continue;
      ok = fill_square(m, next_table, occs, refs, n, epoch, ++attempt);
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
    build_sliders(g_rook, g_rook_table, kRookDirs, kRookMagics, 0x9E3779B97F4A7C15ULL);
    build_sliders(g_bishop, g_bishop_table, kBishopDirs, kBishopMagics, 0xD1B54A32D192ED03ULL);
    build_lines();
  }
};

// Runs before ordinary static objects of other files, so boards built during their
// initialisation already see the tables.
__attribute__((init_priority(101))) Init g_init;

}  // namespace
}  // namespace tavrik::chess::attacks
