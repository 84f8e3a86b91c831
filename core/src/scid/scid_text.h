// Text of SCID files (names, tag names and values, comments): valid UTF-8 as it is, any
// other byte read as Windows-1252, as old SCID 4 bases store Latin-1 names.
#pragma once

#include <string>
#include <string_view>

#include "pgn/pgn_text.h"

namespace tavrik {

inline std::string scid_text(std::string_view bytes) {
  std::string out;
  append_pgn_text(bytes, out);
  return out;
}

}  // namespace tavrik
