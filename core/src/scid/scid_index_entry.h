// One game's entry of a SCID index (.si4 or .si5), in the one form both versions decode to.
#pragma once

#include <cstdint>

namespace tavrik {

struct ScidIndexEntry {
  uint64_t game_offset = 0;  // start of the game's record in the game file
  uint32_t game_length = 0;  // record length in bytes (17 bits used)
  uint32_t white = 0, black = 0;             // ids in the player list
  uint32_t event = 0, site = 0, round = 0;   // ids in the event, site and round lists
  uint32_t date = 0;        // year * 512 + month * 32 + day
  uint32_t event_date = 0;  // SCID 4: 12-bit relative form; SCID 5: packed like `date`
  uint16_t white_elo = 0, black_elo = 0;
  uint16_t eco = 0;    // SCID's ECO number, 0 when none
  uint8_t result = 0;  // 0 none, 1 white won, 2 black won, 3 draw
};

}  // namespace tavrik
