// Score arithmetic on engine evaluations. The dump may hold any 64-bit integer, so every
// sum, difference and sign flip saturates at the i64 range instead of overflowing.
#pragma once

#include <cstdint>
#include <limits>

namespace tavrik {

inline constexpr int64_t MATE_SCORE = 30000;

constexpr int64_t saturate_i64(__int128 v) {
  constexpr __int128 lo = std::numeric_limits<int64_t>::min();
  constexpr __int128 hi = std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(v < lo ? lo : v > hi ? hi : v);
}

// A mate in m (positive: White mates): (m >= 0 ? 30000 : -30000) - 100 * m.
constexpr int64_t mate_score(int64_t m) {
  const __int128 base = m >= 0 ? MATE_SCORE : -MATE_SCORE;
  return saturate_i64(base - __int128{100} * m);
}

// (best - score) * sign: how much worse `score` is than `best` for the mover.
constexpr int64_t score_gap(int64_t best, int64_t score, int sign) {
  return saturate_i64((__int128{best} - score) * sign);
}

// score * sign: the score from the mover's side.
constexpr int64_t mover_score(int64_t score, int sign) { return saturate_i64(__int128{score} * sign); }

}  // namespace tavrik
