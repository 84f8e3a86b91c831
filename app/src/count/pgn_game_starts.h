// Recognises the lines of PGN text at which a game begins, for count and estimate.
#pragma once

#include <string_view>

namespace tavrik {

class PgnGameStarts {
 public:
  // `line` is one line with its line feed (the last line of a file may lack it).
  // True when a game begins at this line.
  bool starts_game(std::string_view line) const { return line.starts_with("[Event "); }
};

}  // namespace tavrik
