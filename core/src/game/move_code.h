// The 16-bit move code stored in `move_tree`, and the results of a game.
//
// Bits 0-5 destination and 6-11 origin, both counted from a8 = 0 (board square XOR 56);
// bits 12-13 promotion (0 queen or none, 1 rook, 2 bishop, 3 knight; 3 on a king move is
// castling); bits 14-15 the status of the position after the move.
#pragma once

#include <cstdint>
#include <optional>

#include "chess/board.h"

namespace tavrik {

using MoveCode = uint16_t;

inline constexpr MoveCode NULL_MOVE_CODE = 0xFFFF;
inline constexpr MoveCode VARIATION_START_CODE = 0xFFFE;
inline constexpr MoveCode VARIATION_END_CODE = 0xFFFD;

constexpr bool is_special_code(MoveCode c) { return c >= VARIATION_END_CODE; }

// Status of the position after a move.
enum class MoveStatus : uint8_t { kNone = 0, kCheck = 1, kMate = 2, kStalemate = 3 };

constexpr MoveStatus move_status_of(MoveCode c) { return static_cast<MoveStatus>(c >> 14); }

// Every code but a variation start owns the next move id of its game (counted from 0);
// one more id, after the last, belongs to the end of the game.
constexpr bool takes_move_id(MoveCode c) { return c != VARIATION_START_CODE; }

// Packs a code from board squares (a1 = 0), the 2-bit promotion field and the status.
constexpr MoveCode make_move_code(chess::Square from, chess::Square to, unsigned promo_field,
                                  MoveStatus status) {
  return static_cast<MoveCode>((to ^ 56u) | (from ^ 56u) << 6 | (promo_field & 3u) << 12 |
                               static_cast<unsigned>(status) << 14);
}

// The `result` column. kAbsent is stored as NULL.
enum class GameResult : uint8_t {
  kOther = 0,
  kWhiteWins = 1,
  kWhiteMates = 2,
  kBlackWins = 3,
  kBlackMates = 4,
  kDraw = 5,
  kStalemate = 6,
  kAbsent = 7,
};

// The board move a code stands for on `board` (status bits ignored), or nothing when the
// code names no legal move there. The three whole-word codes are not moves: nothing.
std::optional<chess::Move> decode_move_code(const chess::Board& board, MoveCode code);

// The status after a move, from the position it leads to.
MoveStatus status_of_position(const chess::Board& after);
// The same for a caller that already holds after.checkers().
MoveStatus status_of_position(const chess::Board& after, chess::Bitboard checkers);

}  // namespace tavrik
