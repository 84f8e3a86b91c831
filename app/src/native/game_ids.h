// Handing out game ids: game_id_offset + 1, + 2, ... An id never wraps past the signed
// 32-bit maximum; the import ends instead (status 1) before such a game is stored.
#pragma once

#include <cstdint>

#include "base/status.h"

namespace tavrik {

class GameIds {
 public:
  explicit GameIds(int32_t game_id_offset) : next_(int64_t{game_id_offset} + 1) {}

  // The next id, or the input error saying why none is left once it would pass 2147483647.
  Result<int32_t> take();

  // The id the next game would get (may be one past the maximum).
  int64_t peek() const { return next_; }

 private:
  int64_t next_;
};

}  // namespace tavrik
