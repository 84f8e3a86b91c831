// One PGN game as the line reader hands it over: its tag pairs and its raw movetext.
#pragma once

#include <string>

#include "pgn/tag_list.h"

namespace tavrik {

struct PgnGameText {
  PgnGameText() { movetext.reserve(4096); }

  TagList tags;  // input order, duplicates included
  // The movetext lines joined with one LF, none after the last; not decoded (comments are
  // decoded when the movetext is walked).
  std::string movetext;
  // The game was larger than the reader's bound: its movetext is not kept (the tags read
  // before the bound was reached are), and the game must be dropped.
  bool oversized = false;
};

}  // namespace tavrik
