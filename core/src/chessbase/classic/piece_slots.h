// The piece numbering of the one-byte move encoding: a one-byte opcode names a piece kind,
// the number of the piece among the mover's pieces of that kind, and a step. The 42 slots
// keep each numbered piece's square up to date as the game goes on.
#pragma once

#include <array>
#include <cstdint>

#include "chess/board.h"

namespace tavrik::chessbase {

// Piece kinds as the one-byte encoding numbers them.
enum class CbPiece : uint8_t { kNone = 0, kKing, kQueen, kKnight, kBishop, kRook, kPawn };

// "None", "King", "Queen", "Knight", "Bishop", "Rook", "Pawn".
const char* cb_piece_name(CbPiece kind);
chess::PieceKind chess_kind_of(CbPiece kind);

// What one opcode names: the kind, the step (see one_byte_steps.h) and the piece number.
struct OpcodeEntry {
  CbPiece kind = CbPiece::kNone;
  uint8_t step = 0;
  uint8_t number = 0;
};

// The 256 opcodes, from the 22 blocks of (kind, first opcode, piece number): every opcode up
// to the next block's first belongs to the block, its step being its distance from the first.
constexpr std::array<OpcodeEntry, 256> build_opcode_table() {
  struct Block {
    CbPiece kind;
    int first;
    uint8_t number;
  };
  constexpr Block blocks[] = {
      {CbPiece::kKing, 1, 0},    {CbPiece::kQueen, 11, 0},   {CbPiece::kRook, 39, 0},
      {CbPiece::kRook, 53, 1},   {CbPiece::kBishop, 67, 0},  {CbPiece::kBishop, 81, 1},
      {CbPiece::kKnight, 95, 0}, {CbPiece::kKnight, 103, 1}, {CbPiece::kPawn, 111, 0},
      {CbPiece::kPawn, 115, 1},  {CbPiece::kPawn, 119, 2},   {CbPiece::kPawn, 123, 3},
      {CbPiece::kPawn, 127, 4},  {CbPiece::kPawn, 131, 5},   {CbPiece::kPawn, 135, 6},
      {CbPiece::kPawn, 139, 7},  {CbPiece::kQueen, 143, 1},  {CbPiece::kQueen, 171, 2},
      {CbPiece::kRook, 199, 2},  {CbPiece::kBishop, 213, 2}, {CbPiece::kKnight, 227, 2},
      {CbPiece::kNone, 235, 0},
  };
  std::array<OpcodeEntry, 256> table{};
  constexpr int count = sizeof(blocks) / sizeof(blocks[0]);
  for (int b = 0; b < count; ++b) {
    const int end = b + 1 < count ? blocks[b + 1].first : 256;
    for (int op = blocks[b].first; op < end; ++op) {
      table[op] = {blocks[b].kind, static_cast<uint8_t>(op - blocks[b].first), blocks[b].number};
    }
  }
  return table;
}

inline constexpr std::array<OpcodeEntry, 256> kOpcodeTable = build_opcode_table();

inline constexpr uint8_t kOpNullMove = 0;
inline constexpr uint8_t kOpEscape = 235;
inline constexpr uint8_t kOpIgnored = 236;
inline constexpr uint8_t kOpFirstUnknown = 237;
inline constexpr uint8_t kOpLastUnknown = 253;
inline constexpr uint8_t kOpBeginLine = 254;
inline constexpr uint8_t kOpEndLine = 255;

// Squares (file by file, ChessBase numbering) of the numbered pieces, -1 where empty.
// Black owns slots 0-20 (king 0, queens 1-3, rooks 4-6, bishops 7-9, knights 10-12,
// pawns 13-20), white the mirror image 21-41 (pawns 21-28, ..., queens 38-40, king 41).
inline constexpr int kPieceSlotCount = 42;
using PieceSlots = std::array<int32_t, kPieceSlotCount>;

struct SlotRange {
  int first = 0;
  int size = 0;
};

namespace detail {
// [white][kind]
inline constexpr SlotRange kSlotRanges[2][7] = {
    {{0, 0}, {0, 1}, {1, 3}, {10, 3}, {7, 3}, {4, 3}, {13, 8}},
    {{0, 0}, {41, 1}, {38, 3}, {29, 3}, {32, 3}, {35, 3}, {21, 8}},
};
inline constexpr CbPiece kCbPieceOf[7] = {CbPiece::kPawn, CbPiece::kKnight, CbPiece::kBishop,
                                          CbPiece::kRook, CbPiece::kQueen,  CbPiece::kKing,
                                          CbPiece::kNone};
}  // namespace detail

inline CbPiece cb_piece_of(chess::PieceKind kind) { return detail::kCbPieceOf[kind]; }

constexpr SlotRange slot_range(CbPiece kind, bool white) {
  return detail::kSlotRanges[white][static_cast<uint8_t>(kind)];  // kinds are 0-6 by their type
}

// The slots of a start position, its pieces numbered in the order of their squares: a1, a2,
// ..., h8, or h8 downwards when from_h8. A piece whose kind's range is full gets no number.
PieceSlots initial_piece_slots(const chess::Board& board, bool from_h8);

// The number (index within its kind's range) of the piece of that kind and side on sqi, or -1.
inline int find_piece_slot(const PieceSlots& slots, CbPiece kind, bool white, int sqi) {
  const SlotRange range = slot_range(kind, white);
  for (int k = 0; k < range.size; ++k) {
    if (slots[range.first + k] == sqi) return k;
  }
  return -1;
}

// One move as the slots see it. For castling `to` is the king's square after castling
// (g- or c-file) and rook_from / rook_to the rook's squares; otherwise rook_from is -1.
struct SlotMove {
  CbPiece kind = CbPiece::kNone;
  bool white = true;
  int from = 0;
  int to = 0;
  CbPiece captured = CbPiece::kNone;  // kNone: no capture
  int captured_sqi = -1;              // the passed pawn's square for en passant
  CbPiece promotion = CbPiece::kNone;
  int rook_from = -1;
  int rook_to = -1;
  // The mover's number when the caller read it from the slots; -1: looked up by `from`.
  // The slots never hold a square twice, so both find the same slot.
  int number = -1;
};

// Moves the numbered pieces as the move says. A promoted pawn's slot is emptied and the new
// piece takes the first empty slot of its kind; a captured pawn leaves a hole, any other
// captured piece's range closes up (the numbers after it drop by one).
void update_piece_slots(PieceSlots& slots, const SlotMove& move);

}  // namespace tavrik::chessbase
