// One damage report about one game of an input, as a reader finds it: what went wrong,
// which game, and what became of the game. The import writes them to the error log.
#pragma once

#include <cstdint>
#include <string>

namespace tavrik {

struct Issue {
  std::string message;      // the offending token, FEN or decoder detail
  std::string desc;         // the game: players, event, date
  std::string issue_class;  // written under the key "class": "bad_san", "bad_fen", ...
  std::string action;       // "dropped", "truncated", ...
  uint64_t game = 0;        // number of the game in the source, from 1
  uint32_t detail = 0;      // class-specific number, 0 where none
  uint32_t ply = 0;
  uint32_t offset = 0;      // byte position in the game's stored moves (ChessBase), else 0
};

}  // namespace tavrik
