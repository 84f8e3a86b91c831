/*
 * Keeps the numbering by which move bytes name pieces: each kind and colour has a range of slots
 * holding squares, with -1 for an empty one. The first numbering comes from scanning the board in
 * square order, upwards or downwards. After that every move must be applied in stream order,
 * because captures and promotions change which number a piece has.
 */
#include "chessbase/classic/piece_slots.h"

#include "chessbase/squares.h"

namespace tavrik::chessbase {

const char* cb_piece_name(CbPiece kind) {
  switch (kind) {
    case CbPiece::kKing: return "King";
    case CbPiece::kQueen: return "Queen";
    case CbPiece::kKnight: return "Knight";
    case CbPiece::kBishop: return "Bishop";
    case CbPiece::kRook: return "Rook";
    case CbPiece::kPawn: return "Pawn";
    case CbPiece::kNone: break;
  }
  return "None";
}

chess::PieceKind chess_kind_of(CbPiece kind) {
  switch (kind) {
    case CbPiece::kKing: return chess::kKing;
    case CbPiece::kQueen: return chess::kQueen;
    case CbPiece::kKnight: return chess::kKnight;
    case CbPiece::kBishop: return chess::kBishop;
    case CbPiece::kRook: return chess::kRook;
    case CbPiece::kPawn: return chess::kPawn;
    case CbPiece::kNone: break;
  }
  return chess::kNoKind;
}

namespace {

// Puts sqi into the first empty slot of the range; nothing when the range is full.
void take_first_empty(PieceSlots& slots, SlotRange range, int sqi) {
  // A piece that finds its range full stays unnumbered; later updates must cope with not finding
  // it.
  for (int k = 0; k < range.size; ++k) {
    if (slots[range.first + k] < 0) {
      slots[range.first + k] = sqi;
      return;
    }
  }
}

// The board's occupancy with bit n standing for sqi n (the a1-h8 diagonal flip of a board
// bitboard), so that pieces can be visited in sqi order.
chess::Bitboard sqi_occupancy(chess::Bitboard b) {
  // Three masked swaps exchange the two 3-bit halves of every bit index, so bit 1 (b1) moves to
  // bit 8, the sqi of b1.
  constexpr chess::Bitboard k1 = 0x5500550055005500ull, k2 = 0x3333000033330000ull,
                            k4 = 0x0f0f0f0f00000000ull;
  chess::Bitboard t = k4 & (b ^ (b << 28));
  b ^= t ^ (t >> 28);
  t = k2 & (b ^ (b << 14));
  b ^= t ^ (t >> 14);
  t = k1 & (b ^ (b << 7));
  b ^= t ^ (t >> 7);
  return b;
}

PieceSlots number_pieces(const chess::Board& board, bool from_h8) {
  PieceSlots slots;
  slots.fill(-1);
  chess::Bitboard left = sqi_occupancy(board.occupied());
  while (left) {
    // Takes the highest or lowest set bit. Both builtins are undefined for zero, which the loop
    // condition rules out.
    const int sqi = from_h8 ? 63 - __builtin_clzll(left) : __builtin_ctzll(left);
    left &= ~(chess::Bitboard{1} << sqi);
    const chess::Piece piece = board.piece_at(to_board(CbSquare{static_cast<uint8_t>(sqi)}).value);
    take_first_empty(slots, slot_range(cb_piece_of(piece.kind), piece.color == chess::kWhite), sqi);
  }
  return slots;
}

}  // namespace

PieceSlots initial_piece_slots(const chess::Board& board, bool from_h8) {
  // Most games start from the standard position: its two numberings are made once.
  static const chess::Board kStandard = chess::Board::startpos();
  static const PieceSlots kStandardSlots[2] = {number_pieces(kStandard, false),
                                               number_pieces(kStandard, true)};
  if (board == kStandard) return kStandardSlots[from_h8];
  return number_pieces(board, from_h8);
}

void update_piece_slots(PieceSlots& slots, const SlotMove& move) {
  const SlotRange own = slot_range(move.kind, move.white);
  // A number supplied by the opcode wins over a search by square. If neither gives one, the
  // mover's slots stay unchanged.
  const int number =
      move.number >= 0 ? move.number : find_piece_slot(slots, move.kind, move.white, move.from);
  if (move.promotion != CbPiece::kNone) {
    if (number >= 0) slots[own.first + number] = -1;
    // The new piece takes the lowest free number of its kind, not the pawn's number.
    take_first_empty(slots, slot_range(move.promotion, move.white), move.to);
  } else if (number >= 0) {
    slots[own.first + number] = move.to;
  }

  if (move.rook_from >= 0) {
    const int rook = find_piece_slot(slots, CbPiece::kRook, move.white, move.rook_from);
    if (rook >= 0) slots[slot_range(CbPiece::kRook, move.white).first + rook] = move.rook_to;
  }

  if (move.captured != CbPiece::kNone) {
    const SlotRange theirs = slot_range(move.captured, !move.white);
    const int victim = find_piece_slot(slots, move.captured, !move.white, move.captured_sqi);
    // A victim that never had a slot leaves the numbering alone.
    if (victim < 0) return;
    // A captured pawn leaves a gap, so the other pawns keep their numbers.
    if (move.captured == CbPiece::kPawn) {
      slots[theirs.first + victim] = -1;
      return;
    }
    // For other kinds the later numbers move down: squares 10, 20, 30 become 10, 30, -1 when the
    // piece on 20 is taken.
    for (int k = victim; k + 1 < theirs.size; ++k)
      slots[theirs.first + k] = slots[theirs.first + k + 1];
    slots[theirs.first + theirs.size - 1] = -1;
  }
}

}  // namespace tavrik::chessbase
