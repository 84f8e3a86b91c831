// Lenient reading of a starting-position FEN as game collections write it: any Unicode
// white space between fields, no clocks (a four-field FEN gets "0 1"), Chess960 positions
// written with KQkq, and castling fields that claim rights the position cannot have (the
// largest readable subset is kept).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "chess/board.h"

namespace tavrik {

struct LenientFen {
  std::string text;  // the FEN settled on: single spaces, repaired castling field
  chess::Board board;
};

// The characters (each given as its UTF-8 bytes) whose position bit is set in `mask`,
// in order; bit 0 selects the first.
std::string keep_flagged_chars(std::span<const std::string_view> chars, uint32_t mask);

// Nothing when no reading and no castling repair gives a valid position.
std::optional<LenientFen> parse_fen_lenient(std::string_view fen);

}  // namespace tavrik
