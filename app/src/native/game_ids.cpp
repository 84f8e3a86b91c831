/*
 * Hands out consecutive game ids, checking the range before each is narrowed to 32 bits.
 */
#include "native/game_ids.h"

#include <limits>
#include <string>

namespace tavrik {

Result<int32_t> GameIds::take() {
  if (next_ > std::numeric_limits<int32_t>::max()) {
    // A refused call leaves next_ unchanged, so later calls fail too.
    return Status::input_error("Game id " + std::to_string(next_) +
                               " would pass the largest game id 2147483647: lower --game-id-offset or import "
                               "fewer games");
  }
  return static_cast<int32_t>(next_++);
}

}  // namespace tavrik
