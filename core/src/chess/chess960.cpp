// Chess960 start positions by their conventional number 0..959.
#include "chess/board.h"

namespace tavrik::chess {

std::optional<Board> Board::chess960(uint32_t number) {
  if (number >= 960) return std::nullopt;
  PieceKind rank[8];
  for (PieceKind& k : rank) k = kNoKind;

  // Places `kind` on the n-th still empty file (counting from the a-file).
  auto place_nth_empty = [&](int n, PieceKind kind) {
    for (int f = 0; f < 8; ++f) {
      if (rank[f] != kNoKind) continue;
      if (n-- == 0) {
        rank[f] = kind;
        return;
      }
    }
  };

  uint32_t n = number;
  rank[1 + 2 * (n % 4)] = kBishop;  // light-squared bishop on b, d, f or h
  n /= 4;
  rank[2 * (n % 4)] = kBishop;  // dark-squared bishop on a, c, e or g
  n /= 4;
  place_nth_empty(static_cast<int>(n % 6), kQueen);
  n /= 6;
  // The ten ways to put two knights on the five files left.
  constexpr int kKnights[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                   {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  // The second index counts empty files after the first knight is placed.
  place_nth_empty(kKnights[n][0], kKnight);
  place_nth_empty(kKnights[n][1] - 1, kKnight);
  place_nth_empty(0, kRook);
  place_nth_empty(0, kKing);
  place_nth_empty(0, kRook);

  Board b;
  uint8_t rook_files[2] = {kNoFile, kNoFile};
  for (int f = 0; f < 8; ++f) {
    b.put(make_square(f, 0), Piece{rank[f], kWhite});
    b.put(make_square(f, 1), Piece{kPawn, kWhite});
    b.put(make_square(f, 6), Piece{kPawn, kBlack});
    b.put(make_square(f, 7), Piece{rank[f], kBlack});
    if (rank[f] == kRook) rook_files[rook_files[0] == kNoFile ? 0 : 1] = static_cast<uint8_t>(f);
  }
  b.castle_ = {{{rook_files[0], rook_files[1]}, {rook_files[0], rook_files[1]}}};
  return b;
}

}  // namespace tavrik::chess
