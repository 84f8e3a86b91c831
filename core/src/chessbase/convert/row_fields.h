// Columns of a ChessBase game's row that need more than a copy of the header: the result,
// the round and the annotator's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/move_code.h"

namespace tavrik::chessbase {

// The result column from ChessBase's result code and the status after the last main-line
// move: codes 2, 1, 0 are refined by a final mate or stalemate, 4, 5, 6 are not; 3 and
// unknown codes give kOther.
GameResult chessbase_result(uint8_t code, MoveStatus last_status);

// "3", "3.2"; nothing for round 0.
std::optional<std::string> round_text(uint8_t round, uint8_t subround);

// The name trimmed, with a blank after every comma that a non-blank follows directly
// ("Smith,John" becomes "Smith, John").
std::string annotator_text(std::string_view name);

}  // namespace tavrik::chessbase
