// Attack tables of the move generator, all computed at compile time: leaper tables, the small
// line tables slider attacks are computed from, and the between/line tables used for pins and
// checks.
#pragma once

#include <array>
#include <cstdint>

#include "chess/types.h"

namespace tavrik::chess::attacks {

inline constexpr Bitboard kFileA = 0x0101010101010101ULL;
inline constexpr Bitboard kFileH = kFileA << 7;
inline constexpr Bitboard kRank1 = 0xFFULL;
inline constexpr Bitboard kRank8 = kRank1 << 56;

// The build targets plain x86-64, where the builtin becomes a library call; the bit-parallel
// count stays inline.
constexpr int popcount(Bitboard b) {
#if defined(__POPCNT__)
  return __builtin_popcountll(b);
#else
  b = b - ((b >> 1) & 0x5555555555555555ULL);
  b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
  b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((b * 0x0101010101010101ULL) >> 56);
#endif
}
constexpr Square lsb(Bitboard b) { return static_cast<Square>(__builtin_ctzll(b)); }
constexpr bool more_than_one(Bitboard b) { return (b & (b - 1)) != 0; }

namespace detail {

constexpr Bitboard step_set(Square s, const int (*deltas)[2], int n) {
  Bitboard out = 0;
  for (int i = 0; i < n; ++i) {
    const int f = file_of(s) + deltas[i][0];
    const int r = rank_of(s) + deltas[i][1];
    if (f >= 0 && f < 8 && r >= 0 && r < 8) out |= bit(make_square(f, r));
  }
  return out;
}

constexpr std::array<Bitboard, 64> knight_table() {
  constexpr int d[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  std::array<Bitboard, 64> t{};
  for (int s = 0; s < 64; ++s) t[s] = step_set(static_cast<Square>(s), d, 8);
  return t;
}

constexpr std::array<Bitboard, 64> king_table() {
  constexpr int d[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  std::array<Bitboard, 64> t{};
  for (int s = 0; s < 64; ++s) t[s] = step_set(static_cast<Square>(s), d, 8);
  return t;
}

constexpr std::array<std::array<Bitboard, 64>, 2> pawn_table() {
  constexpr int w[2][2] = {{-1, 1}, {1, 1}};
  constexpr int b[2][2] = {{-1, -1}, {1, -1}};
  std::array<std::array<Bitboard, 64>, 2> t{};
  for (int s = 0; s < 64; ++s) {
    t[kWhite][s] = step_set(static_cast<Square>(s), w, 2);
    t[kBlack][s] = step_set(static_cast<Square>(s), b, 2);
  }
  return t;
}

}  // namespace detail

inline constexpr std::array<Bitboard, 64> kKnightAttacks = detail::knight_table();
inline constexpr std::array<Bitboard, 64> kKingAttacks = detail::king_table();
// kPawnAttacks[c][s]: squares a pawn of colour c on s attacks.
inline constexpr std::array<std::array<Bitboard, 64>, 2> kPawnAttacks = detail::pawn_table();

namespace detail {

// Indexed by two squares; the extra row and column for kNoSquare stay empty.
using PairTable = std::array<std::array<Bitboard, 65>, 65>;

// The squares from a towards b, one step (df, dr) at a time, while on the board; with `stop`
// the walk ends before reaching b.
constexpr Bitboard walk(int a, int df, int dr, int stop) {
  Bitboard out = 0;
  int f = (a & 7) + df;
  int r = (a >> 3) + dr;
  while (f >= 0 && f < 8 && r >= 0 && r < 8 && f + 8 * r != stop) {
    out |= Bitboard{1} << (f + 8 * r);
    f += df;
    r += dr;
  }
  return out;
}

constexpr int sign(int x) { return (x > 0) - (x < 0); }

// between: the squares strictly between two aligned squares; line: the whole line through them.
constexpr PairTable pair_table(bool whole_line) {
  PairTable t{};
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      const int df = (b & 7) - (a & 7);
      const int dr = (b >> 3) - (a >> 3);
      if (a == b || !(df == 0 || dr == 0 || df == dr || df == -dr)) continue;
      const int sf = sign(df), sr = sign(dr);
      t[a][b] = whole_line ? walk(a, sf, sr, -1) | walk(a, -sf, -sr, -1) | Bitboard{1} << a
                           : walk(a, sf, sr, b);
    }
  }
  return t;
}

}  // namespace detail

// Squares strictly between two squares on one line (empty when not aligned).
inline constexpr detail::PairTable kBetween = detail::pair_table(false);
// The whole line through two aligned squares (empty when not aligned).
inline constexpr detail::PairTable kLine = detail::pair_table(true);

namespace detail {

// Slider lines of each square without the square itself: file, diagonal, anti-diagonal.
struct LineMasks {
  Bitboard file, diag, anti;
};

constexpr std::array<LineMasks, 64> line_mask_table() {
  std::array<LineMasks, 64> t{};
  for (int s = 0; s < 64; ++s) {
    const int f = s & 7, r = s >> 3;
    for (int o = 0; o < 64; ++o) {
      if (o == s) continue;
      const int of = o & 7, orank = o >> 3;
      if (of == f) t[s].file |= Bitboard{1} << o;
      if (of - orank == f - r) t[s].diag |= Bitboard{1} << o;
      if (of + orank == f + r) t[s].anti |= Bitboard{1} << o;
    }
  }
  return t;
}

// Attacks along the first rank from each file, by the occupancy of files b..g.
constexpr std::array<std::array<uint8_t, 8>, 64> first_rank_table() {
  std::array<std::array<uint8_t, 8>, 64> t{};
  for (int inner = 0; inner < 64; ++inner) {
    const int occ = inner << 1;
    for (int f = 0; f < 8; ++f) {
      int a = 0;
      for (int x = f + 1; x < 8; ++x) {
        a |= 1 << x;
        if (occ & (1 << x)) break;
      }
      for (int x = f - 1; x >= 0; --x) {
        a |= 1 << x;
        if (occ & (1 << x)) break;
      }
      t[inner][f] = static_cast<uint8_t>(a);
    }
  }
  return t;
}

inline constexpr std::array<LineMasks, 64> kLineMasks = line_mask_table();
inline constexpr std::array<std::array<uint8_t, 8>, 64> kFirstRank = first_rank_table();

// Both directions of one line (file or diagonal) at once: the subtraction finds the first
// blocker upwards, the same on the byte-swapped board downwards.
inline Bitboard line_attacks(Square s, Bitboard occ, Bitboard mask) {
  const Bitboard b = Bitboard{1} << s;
  Bitboard forward = occ & mask;
  Bitboard reverse = __builtin_bswap64(forward);
  forward -= b;
  reverse -= __builtin_bswap64(b);
  return (forward ^ __builtin_bswap64(reverse)) & mask;
}

inline Bitboard rank_attacks(Square s, Bitboard occ) {
  const unsigned shift = s & 56u;
  return Bitboard{kFirstRank[(occ >> (shift + 1)) & 63][s & 7]} << shift;
}

}  // namespace detail

// Computed from small tables rather than looked up in big ones: the import streams through
// far more data than the cache holds, and a miss costs more than these few operations.
inline Bitboard rook(Square s, Bitboard occ) {
  return detail::line_attacks(s, occ, detail::kLineMasks[s].file) | detail::rank_attacks(s, occ);
}
inline Bitboard bishop(Square s, Bitboard occ) {
  return detail::line_attacks(s, occ, detail::kLineMasks[s].diag) |
         detail::line_attacks(s, occ, detail::kLineMasks[s].anti);
}
inline Bitboard queen(Square s, Bitboard occ) { return rook(s, occ) | bishop(s, occ); }
constexpr Bitboard between(Square a, Square b) { return kBetween[a][b]; }
constexpr Bitboard line(Square a, Square b) { return kLine[a][b]; }

}  // namespace tavrik::chess::attacks
