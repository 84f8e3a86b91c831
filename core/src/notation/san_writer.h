// Writing one legal move in Standard Algebraic Notation, with the check sign its caller
// supplies (the stored MoveStatus, or one computed after playing the move).
#pragma once

#include <string>

#include "chess/board.h"
#include "game/move_code.h"

namespace tavrik {

// Origin squares of the other pieces of `kind` (side to move) that have a legal move to
// `to`; the piece on `from` is left out.
chess::Bitboard collect_san_rivals(const chess::Board& board, chess::PieceKind kind,
                                   chess::Square from, chess::Square to);

// Appends the SAN of a legal move (castling as king onto rook) to `out`: "+" for kCheck,
// "#" for kMate, nothing for kNone and kStalemate. Returns false, appending nothing, when
// the origin square is empty; callers report that as the internal failure
// "move_to_san: no piece on source square".
bool move_to_san(const chess::Board& board, chess::Move move, MoveStatus status,
                 std::string& out);

}  // namespace tavrik
