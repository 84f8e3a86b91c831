// One move of a Polyglot opening book.
#pragma once

#include <cstdint>

namespace tavrik {

struct BookEntry {
  uint64_t key = 0;     // Polyglot key of the position
  uint16_t move = 0;    // Polyglot move code
  uint16_t weight = 0;  // 1..65535, the position's most played kept move has 65535
  friend bool operator==(const BookEntry&, const BookEntry&) = default;
};

}  // namespace tavrik
