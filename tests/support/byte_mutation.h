// Seeded damage for robustness tests: a few random edits (set, flip, cut, insert) of a file's
// bytes, the same edits for the same generator state in every test.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tavrik::test {

// One to four edits of `bytes`; each is appended to `what` (" flip@12", …) when given, so a
// failing case can say what was done.
std::vector<uint8_t> mutate_bytes(std::vector<uint8_t> bytes, std::mt19937& rng, std::string* what = nullptr);

}  // namespace tavrik::test
