/*
 * Translates packed ECO values and result codes into printable text by arithmetic and a switch.
 */
#include "chessbase/game_codes.h"

namespace tavrik::chessbase {

std::optional<std::string> format_eco_code(uint16_t value) {
  if (value < 128 || value >= 64128) return std::nullopt;
  // 25347 / 128 is 198, so the index is 197 and the text "B97"; the remainder 3 is the sub-code.
  const unsigned index = value / 128u - 1u;
  std::string eco(1, static_cast<char>('A' + index / 100));
  eco.push_back(static_cast<char>('0' + index % 100 / 10));
  eco.push_back(static_cast<char>('0' + index % 10));
  return eco;
}

const char* result_code_text(uint8_t code) {
  switch (code) {
    case 0: case 6: return "0-1";
    case 1: case 5: return "1/2-1/2";
    case 2: case 4: return "1-0";
    default: return "*";
  }
}

}  // namespace tavrik::chessbase
