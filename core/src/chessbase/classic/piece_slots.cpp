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

CbPiece cb_piece_of(chess::PieceKind kind) {
  switch (kind) {
    case chess::kKing: return CbPiece::kKing;
    case chess::kQueen: return CbPiece::kQueen;
    case chess::kKnight: return CbPiece::kKnight;
    case chess::kBishop: return CbPiece::kBishop;
    case chess::kRook: return CbPiece::kRook;
    case chess::kPawn: return CbPiece::kPawn;
    case chess::kNoKind: break;
  }
  return CbPiece::kNone;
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
  for (int k = 0; k < range.size; ++k) {
    if (slots[range.first + k] < 0) {
      slots[range.first + k] = sqi;
      return;
    }
  }
}

}  // namespace

PieceSlots initial_piece_slots(const chess::Board& board, bool from_h8) {
  PieceSlots slots;
  slots.fill(-1);
  for (int n = 0; n < 64; ++n) {
    const int sqi = from_h8 ? 63 - n : n;
    const chess::Piece piece = board.piece_at(to_board(CbSquare{static_cast<uint8_t>(sqi)}).value);
    if (piece.empty()) continue;
    take_first_empty(slots, slot_range(cb_piece_of(piece.kind), piece.color == chess::kWhite), sqi);
  }
  return slots;
}

int find_piece_slot(const PieceSlots& slots, CbPiece kind, bool white, int sqi) {
  const SlotRange range = slot_range(kind, white);
  for (int k = 0; k < range.size; ++k) {
    if (slots[range.first + k] == sqi) return k;
  }
  return -1;
}

void update_piece_slots(PieceSlots& slots, const SlotMove& move) {
  const SlotRange own = slot_range(move.kind, move.white);
  const int number = find_piece_slot(slots, move.kind, move.white, move.from);
  if (move.promotion != CbPiece::kNone) {
    if (number >= 0) slots[own.first + number] = -1;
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
    if (victim < 0) return;
    if (move.captured == CbPiece::kPawn) {
      slots[theirs.first + victim] = -1;
      return;
    }
    for (int k = victim; k + 1 < theirs.size; ++k) slots[theirs.first + k] = slots[theirs.first + k + 1];
    slots[theirs.first + theirs.size - 1] = -1;
  }
}

}  // namespace tavrik::chessbase
