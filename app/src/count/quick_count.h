// Game counts of SCID indexes, ChessBase indexes and ChessBase archives, taken from the
// file's size or header without reading any game.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "count/count_input.h"

namespace tavrik {

struct QuickCount {
  uint64_t games = 0;
  uint64_t file_size = 0;
};

struct NoQuickCount {};  // not a handled ending, or a 2CB header that cannot be read

// Endings are matched case-sensitively: ".si5", ".si4", ".cbh", ".2cbh", ".2cbv", ".cbv".
// An input of a handled ending that cannot be opened or read is a CountFailure.
std::variant<NoQuickCount, QuickCount, CountFailure> quick_count(const std::string& path);

}  // namespace tavrik
