// Polyglot position keys and book moves (the published opening-book format).
#pragma once

#include <cstdint>

#include "chess/board.h"

namespace tavrik {

// The 64-bit Zobrist key of the position in the Polyglot book format.
uint64_t polyglot_key(const chess::Board& board);

// The book move: to | from << 6 | promotion << 12 (knight 1 .. queen 4), board squares
// a1 = 0; castling stays in king-takes-rook form (e1h1).
uint16_t polyglot_move(chess::Move move);

}  // namespace tavrik
