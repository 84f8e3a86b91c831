// Reorders decoded move items from the stream's line order to the order the game builder
// takes. The stream writes a position with alternatives as each alternative but the last
// bracketed, the main continuation first, then the last one without brackets; the builder
// wants each alternative right after the move it replaces.
#pragma once

#include <vector>

#include "chessbase/source.h"

namespace tavrik::chessbase {

// Works with an explicit stack, so nesting depth costs no call depth. Begin and end items
// of the result always pair.
std::vector<DecodedMove> order_variations(std::vector<DecodedMove> items);

}  // namespace tavrik::chessbase
