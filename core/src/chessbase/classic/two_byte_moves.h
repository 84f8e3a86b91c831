// The two-byte move encoding of the classic .cbg (modes 1, 3, 5 and 7, and game quotations):
// each move is a 16-bit word of from square, to square, promotion and two line markers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/status.h"
#include "chess/board.h"
#include "chessbase/classic/encoding_mode.h"
#include "chessbase/source.h"

namespace tavrik::chessbase {

// The items of the move bytes in stream order (line markers as read), issues appended to
// `issues`. Fails on a null move in check and on nesting beyond kMaxVariationDepth.
Result<std::vector<DecodedMove>> decode_two_byte_moves(std::span<const uint8_t> bytes,
                                                       const EncodingMode& mode,
                                                       const chess::Board& start,
                                                       std::vector<DecodeIssue>& issues);

}  // namespace tavrik::chessbase
