// Recognises the lines of PGN text at which a game begins, for count and estimate.
// Games are split exactly as the PGN reader (PgnGameAssembler) splits them, through the
// shared line classifier, but without collecting tags or movetext, and without holding a
// line: each is classified from the pieces it arrives in.
#pragma once

#include <string_view>

#include "pgn/pgn_line.h"
#include "pgn/pgn_line_scanner.h"

namespace tavrik {

class PgnGameStarts {
 public:
  // A whole line without its break: true when a game begins at it.
  bool whole_line(std::string_view line);
  // A line in pieces: its bytes go to feed() in order (no line break in them; a byte-order
  // mark must come whole in the first piece of the first line); end_line() then tells
  // whether a game begins at this line.
  void feed(std::string_view piece);
  bool end_line();

 private:
  bool starts_game(LineKind kind);

  PgnLineState state_;
  PgnLineScanner scanner_;
  bool line_open_ = false;
  bool first_line_ = true;
  bool movetext_seen_ = false;  // a movetext line belongs to the game being read
  bool has_content_ = false;    // a tag or movetext line belongs to it
};

}  // namespace tavrik
