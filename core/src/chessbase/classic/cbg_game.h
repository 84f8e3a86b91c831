// One game record of the classic move file (.cbg): a 4-byte head (flags with the encoding
// mode, 24-bit length), an optional setup block, then the moves in the record's encoding.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/status.h"
#include "chess/board.h"
#include "chessbase/classic/encoding_mode.h"
#include "chessbase/source.h"

namespace tavrik::chessbase {

struct CbgMoves {
  std::vector<DecodedMove> items;  // stream order
  std::vector<DecodeIssue> issues;
};

// Decodes game bytes from move_start (clamped to the bytes) in the mode's encoding.
Result<CbgMoves> decode_cbg_moves(std::span<const uint8_t> game, size_t move_start,
                                  const EncodingMode& mode, const chess::Board& start);

// The game whose record starts at `offset` of the move file; `limit` is where the next
// record starts (the file's length after the last). The record ends at the first of its
// own length, `limit` and the file's end.
Result<DecodedGame> decode_cbg_game(std::span<const uint8_t> cbg, uint64_t offset, uint64_t limit);

}  // namespace tavrik::chessbase
