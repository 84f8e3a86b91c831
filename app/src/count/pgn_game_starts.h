// Recognises the lines of PGN text at which a game begins, for count and estimate.
// Games are split exactly as the PGN reader (PgnGameAssembler) splits them, through the
// shared line classifier, but without collecting tags or movetext.
#pragma once

#include <string_view>

#include "pgn/pgn_line.h"

namespace tavrik {

class PgnGameStarts {
 public:
  // `line` is one line with its line feed (the last line of a file may lack it).
  // True when a game begins at this line.
  bool starts_game(std::string_view line);

 private:
  PgnLineState state_;
  bool first_line_ = true;
  bool movetext_seen_ = false;  // a movetext line belongs to the game being read
  bool has_content_ = false;    // a tag or movetext line belongs to it
};

}  // namespace tavrik
