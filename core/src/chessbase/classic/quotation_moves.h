// The moves of a game quoted inside a classic ChessBase annotation (or a rich-text object):
// two-byte move words in their own substitution, turned into coordinate moves.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"

namespace tavrik::chessbase {

struct QuotedMoves {
  std::vector<std::string> moves;  // e2e4, e7e8q; castling as the king's own step (e1g1)
  std::optional<std::string> fen;  // the start position, with a setup block only
};

// The main line up to its first null move or line marker; fails with the setup or move
// decoding error.
Result<QuotedMoves> quotation_moves(std::optional<std::span<const uint8_t>> setup,
                                    std::span<const uint8_t> move_bytes);

}  // namespace tavrik::chessbase
