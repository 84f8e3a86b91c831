/*
 * Lists one side's pieces with their squares, either for the starting position or from a given
 * board. The king belongs in slot 0 in both, but the other slots follow different orders, so the
 * two lists for the same position need not match.
 */
#include "scid/piece_list.h"

namespace tavrik {

namespace {

uint8_t scid_code(chess::PieceKind kind) {
  switch (kind) {
    case chess::kKing: return kScidKing;
    case chess::kQueen: return kScidQueen;
    case chess::kRook: return kScidRook;
    case chess::kBishop: return kScidBishop;
    case chess::kKnight: return kScidKnight;
    default: return kScidPawn;
  }
}

}  // namespace

PieceList start_piece_list(chess::Color side) {
  static constexpr uint8_t kBackCodes[8] = {kScidKing, kScidRook, kScidKnight, kScidBishop,
                                            kScidQueen, kScidBishop, kScidKnight, kScidRook};
  // Runs parallel to kBackCodes: the king on file 4 comes first, then the other pieces from the
  // a-file on.
  static constexpr uint8_t kBackFiles[8] = {4, 0, 1, 2, 3, 5, 6, 7};
  const int back = side == chess::kWhite ? 0 : 7;
  const int pawns = side == chess::kWhite ? 1 : 6;
  PieceList list;
  for (int i = 0; i < 8; ++i) {
    list.slots[i] = {kBackCodes[i], chess::make_square(kBackFiles[i], back)};
    list.slots[8 + i] = {kScidPawn, chess::make_square(i, pawns)};
  }
  list.used = 16;
  return list;
}

PieceList build_piece_list(const chess::Board& board, chess::Color side) {
  PieceList list;
  for (int rank = 7; rank >= 0; --rank) {
    for (int file = 0; file < 8; ++file) {
      const chess::Square sq = chess::make_square(file, rank);
      const chess::Piece p = board.piece_at(sq);
      if (p.empty() || p.color != side || list.used >= 16) continue;
      const PieceList::Slot slot{scid_code(p.kind), sq};
      if (p.kind == chess::kKing) {
        // The piece found first moves to the end to free slot 0: with a8 to e8 occupied by Black,
        // the a8 rook goes to slot 4.
        list.slots[list.used] = list.slots[0];
        list.slots[0] = slot;
      } else {
        list.slots[list.used] = slot;
      }
      ++list.used;
    }
  }
  return list;
}

}  // namespace tavrik
