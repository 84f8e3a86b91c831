// PositionSketch: a count-min sketch of how often each position key was seen. It never
// underestimates, so every position seen at least N times has an estimate of at least N.
// Filled concurrently in the first pass (relaxed atomic adds), read after all writers joined.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tavrik {

inline constexpr uint32_t SKETCH_ROWS = 4;
inline constexpr uint32_t SKETCH_MIN_BITS = 16;
inline constexpr uint32_t SKETCH_MAX_BITS = 27;

inline constexpr uint64_t kSketchSeeds[SKETCH_ROWS] = {
    0x9e3779b97f4a7c15ULL, 0xbf58476d1ce4e5b9ULL, 0x94d049bb133111ebULL, 0xd6e8feb86659fd93ULL};

constexpr uint64_t mix64(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// Row width bits for at most L counted plies, L = limit × max_ply, or fewer when the
// input can hold no more than `input_plies`: the smallest power of two not below L,
// between 2^16 and 2^27; 2^27 when neither bound is known. The width changes no book
// entry, only how many positions collide.
uint32_t sketch_bits_for(std::optional<uint64_t> limit, uint32_t max_ply,
                         std::optional<uint64_t> input_plies = std::nullopt);

class PositionSketch {
 public:
  // 4 rows of 2^bits counters (bits at most 27; the command uses 16 and up, tests go lower
  // to force collisions), zero, mapped lazily so that only
  // the pages a run touches take memory. Ends the run when the memory cannot be had.
  explicit PositionSketch(uint32_t bits, bool large_pages = false);
  ~PositionSketch();
  PositionSketch(const PositionSketch&) = delete;
  PositionSketch& operator=(const PositionSketch&) = delete;

  uint32_t bits() const { return bits_; }

  // Adds 1 to the key's counter in each row; safe from many threads at once. Counters
  // saturate at 2^32 - 1 instead of wrapping.
  void add(uint64_t key) {
    for (uint32_t row = 0; row < SKETCH_ROWS; ++row) bump(counters_[index(row, key)]);
  }

  // The smallest of the key's four counters. Only valid once every writer has finished.
  uint32_t estimate(uint64_t key) const {
    uint32_t best = UINT32_MAX;
    for (uint32_t row = 0; row < SKETCH_ROWS; ++row) {
      const uint32_t v = counters_[index(row, key)].load(std::memory_order_relaxed);
      if (v < best) best = v;
    }
    return best;
  }

 private:
  size_t index(uint32_t row, uint64_t key) const {
    return (size_t{row} << bits_) + (mix64(key ^ kSketchSeeds[row]) & mask_);
  }

  static void bump(std::atomic<uint32_t>& c) {
    // Far below the top a plain add cannot overflow (at most one add per thread can be in
    // flight between the load and the add); near it, a compare-exchange loop saturates.
    uint32_t v = c.load(std::memory_order_relaxed);
    if (v < (1u << 31)) {
      c.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    while (v != UINT32_MAX &&
           !c.compare_exchange_weak(v, v + 1, std::memory_order_relaxed)) {
    }
  }

  uint32_t bits_;
  uint64_t mask_;
  size_t bytes_;
  std::atomic<uint32_t>* counters_;
};

}  // namespace tavrik
