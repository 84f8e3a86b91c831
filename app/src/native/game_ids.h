// Handing out game ids: game_id_offset + 1, + 2, ... An id never wraps past the signed
// 32-bit maximum; the import ends instead (status 1) before such a game is stored.
#pragma once

#include <cstdint>

namespace tavrik {

class GameIds {
 public:
  explicit GameIds(int32_t game_id_offset) : next_(int64_t{game_id_offset} + 1) {}

  // The next id. When it would pass 2147483647, prints why and ends the process (status 1).
  int32_t take();

  // The id the next game would get (may be one past the maximum).
  int64_t peek() const { return next_; }

 private:
  int64_t next_;
};

}  // namespace tavrik
