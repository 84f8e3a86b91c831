// Two small codes of ChessBase game data that several readers print: the packed ECO code
// and the result code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrik::chessbase {

// A packed ECO value ((index + 1) * 128 + sub-code, index 0..499) as A00..E99; nothing
// below 128 or from 64128 on. The sub-code bits are not shown.
std::optional<std::string> format_eco_code(uint16_t value);

// The PGN result of a ChessBase result code: 0 and 6 "0-1", 1 and 5 "1/2-1/2", 2 and 4
// "1-0", anything else "*".
const char* result_code_text(uint8_t code);

}  // namespace tavrik::chessbase
