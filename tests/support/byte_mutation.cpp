/*
 * Applies one to four random edits to its own copy of the bytes, drawing count, place and kind
 * from the caller's generator, so the order of the draws is part of what a seed reproduces.
 */
#include "support/byte_mutation.h"

#include <cstddef>

namespace tavrik::test {

std::vector<uint8_t> mutate_bytes(std::vector<uint8_t> bytes, std::mt19937& rng, std::string* what) {
  const auto note = [&](const char* edit, size_t at) {
    if (what) what->append(" ").append(edit).append("@").append(std::to_string(at));
  };
  const int edits = 1 + static_cast<int>(rng() % 4);
  // A cut at 0 empties the buffer, and the modulo below needs a size above zero.
  for (int i = 0; i < edits && !bytes.empty(); ++i) {
    const size_t at = rng() % bytes.size();
    switch (rng() % 4) {
      case 0:
        bytes[at] = static_cast<uint8_t>(rng());
        note("set", at);
        break;
      case 1:
        bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        note("flip", at);
        break;
      case 2:
        bytes.resize(at);
        note("cut", at);
        break;
      default:
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng()));
        note("insert", at);
        break;
    }
  }
  return bytes;
}

}  // namespace tavrik::test
