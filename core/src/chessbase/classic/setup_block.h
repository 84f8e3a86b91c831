// The 28-byte setup block of a classic game record (and of a game quotation): side to move,
// en-passant file, castling flags, move number and a 192-bit map of the placed pieces.
#pragma once

#include <cstdint>
#include <span>

#include "base/status.h"
#include "chess/board.h"

namespace tavrik::chessbase {

inline constexpr size_t kSetupBlockSize = 28;

// The start position the block describes; fails with "Setup position too short",
// "Invalid piece in setup: {code}" or the text of setup_to_board. Reads the first 28 bytes.
Result<chess::Board> read_setup_bytes(std::span<const uint8_t> block);

}  // namespace tavrik::chessbase
