// The one-byte move encoding of the classic .cbg (modes 0, 2, 4, 6, 8, 9, 10 and 11): after
// substitution a byte names a numbered piece and a step (piece_slots.h), or a null move, a
// line marker, or an escape to a two-byte word for promotions and any other move.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/status.h"
#include "chess/board.h"
#include "chessbase/classic/encoding_mode.h"
#include "chessbase/classic/piece_slots.h"
#include "chessbase/source.h"

namespace tavrik::chessbase {

// Target square (ChessBase numbering) of a king, knight or pawn step 0-7 / 0-3 from sqi, or
// of a queen, rook or bishop step; king, knight and pawn targets may fall outside 0-63.
int one_byte_step_target(CbPiece kind, int step, int sqi, bool white);

// The items of the move bytes in stream order (line markers as read), issues appended to
// `issues`; fails with the texts of a move that cannot be played.
Result<std::vector<DecodedMove>> decode_one_byte_moves(std::span<const uint8_t> bytes,
                                                       const EncodingMode& mode,
                                                       const chess::Board& start,
                                                       std::vector<DecodeIssue>& issues);

}  // namespace tavrik::chessbase
