// Small value types of the chess move generator: squares, pieces, bitboards, moves.
#pragma once

#include <cstdint>

namespace tavrik::chess {

// Squares count rank by rank from a1: a1 = 0, b1 = 1, ..., h1 = 7, a2 = 8, ..., h8 = 63.
using Square = uint8_t;
inline constexpr Square kNoSquare = 64;

constexpr Square make_square(int file, int rank) { return static_cast<Square>(rank * 8 + file); }
constexpr int file_of(Square s) { return s & 7; }
constexpr int rank_of(Square s) { return s >> 3; }

enum Color : uint8_t { kWhite = 0, kBlack = 1 };
constexpr Color operator~(Color c) { return static_cast<Color>(c ^ 1); }

enum PieceKind : uint8_t { kPawn = 0, kKnight, kBishop, kRook, kQueen, kKing, kNoKind = 6 };

struct Piece {
  PieceKind kind = kNoKind;
  Color color = kWhite;
  constexpr bool empty() const { return kind == kNoKind; }
  friend constexpr bool operator==(Piece, Piece) = default;
};

using Bitboard = uint64_t;
constexpr Bitboard bit(Square s) { return Bitboard{1} << s; }

// Which side of the king a castling rook stands on.
enum class Wing : uint8_t { kA = 0, kH = 1 };  // kA: towards the a-file (long), kH: towards the h-file (short)

// A board move. Castling is the king moving onto its own castling rook (e1h1 in standard chess).
// promo is kNoKind unless the move promotes.
struct Move {
  Square from = kNoSquare;
  Square to = kNoSquare;
  PieceKind promo = kNoKind;
  friend constexpr bool operator==(Move, Move) = default;
};

inline constexpr uint8_t kNoFile = 8;

}  // namespace tavrik::chess
