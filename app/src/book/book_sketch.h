// PositionSketch: a count-min sketch of how often each position key was seen. It never
// underestimates, so every position seen at least N times has an estimate of at least N.
// Filled concurrently in the first pass, read after all writers joined.
//
// Its 4 rows of 2^bits counters are mostly far wider than the positions a run counts (the
// width is sized from the input's length, not from the games the filter keeps), and
// zeroing pages it barely uses costs more than the whole count. So the writers first only
// note their keys; when the notes stay small they become sparse rows holding just the
// counters that were hit (those that reach the floor the next pass tests against), and
// only once they grow past a share of the dense size do the counters go into the dense
// rows. Both answer every test at or above the floor alike.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/status.h"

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

// One writer's notes: the keys it added while the sketch was still sparse.
struct SketchNotes {
  std::vector<uint64_t> keys;
  uint32_t unreported = 0;  // keys not yet added to the sketch's shared tally
};

class PositionSketch {
 public:
  // Keys noted by all writers together, beyond which the dense rows are used: 1/272 of
  // the dense size in keys keeps the notes and the sparse rows below half of it.
  static uint64_t default_sparse_limit(uint32_t bits);

  // 4 rows of 2^bits counters (bits at most 27; the command uses 16 and up, tests go lower
  // to force collisions), all zero. The dense rows are only address space until written.
  // An internal error when even that cannot be had.
  static Result<std::unique_ptr<PositionSketch>> create(uint32_t bits);
  static Result<std::unique_ptr<PositionSketch>> create(uint32_t bits, uint64_t sparse_limit);
  ~PositionSketch();
  PositionSketch(const PositionSketch&) = delete;
  PositionSketch& operator=(const PositionSketch&) = delete;

  uint32_t bits() const { return bits_; }
  bool dense() const { return dense_.load(std::memory_order_relaxed); }

  // Adds 1 to the key's counter in each row; safe from many threads at once, each with its
  // own notes. Counters saturate at 2^32 - 1 instead of wrapping.
  void add(uint64_t key, SketchNotes& notes) {
    if (dense_.load(std::memory_order_relaxed)) {
      if (!notes.keys.empty()) flush(notes);
      add_dense(key);
      return;
    }
    notes.keys.push_back(key);
    if (++notes.unreported == kReportEvery) report(notes);
  }

  // Once every writer has ended: the notes' keys are counted into the sparse or the dense
  // rows, on up to `threads` threads, and the notes emptied. Sparse rows keep only the
  // counters of at least `floor`; the others read as 0, which no test against a count of
  // `floor` or more can tell apart. An internal error when a helper thread cannot be
  // started or fails.
  Status settle(const std::vector<SketchNotes*>& notes, size_t threads = 1, uint32_t floor = 1);

  // Whether the key's estimate is at least n (n not below the floor given to settle),
  // looking no further than the first counter below it. Only valid once settled.
  bool reaches(uint64_t key, uint32_t n) const {
    if (dense()) {
      for (uint32_t row = 0; row < SKETCH_ROWS; ++row)
        if (counters_[index(row, key)].load(std::memory_order_relaxed) < n) return false;
    } else {
      for (uint32_t row = 0; row < SKETCH_ROWS; ++row) {
        const uint32_t c = column(row, key);
        if (sparse_[row][part_of(c)].count(c) < n) return false;
      }
    }
    return true;
  }

  // The smallest of the key's four counters, or 0 when a sparse one is below the floor given
  // to settle. Only valid once settled.
  uint32_t estimate(uint64_t key) const {
    uint32_t best = UINT32_MAX;
    if (dense()) {
      for (uint32_t row = 0; row < SKETCH_ROWS; ++row)
        best = std::min(best, counters_[index(row, key)].load(std::memory_order_relaxed));
    } else {
      for (uint32_t row = 0; row < SKETCH_ROWS; ++row) {
        const uint32_t c = column(row, key);
        best = std::min(best, sparse_[row][part_of(c)].count(c));
      }
    }
    return best;
  }

 private:
  static constexpr uint32_t kReportEvery = 4096;
  // Each sparse row is kept in parts by column, filled apart: smaller tables, more threads.
  static constexpr uint32_t kParts = 4;

  // The counters of one part of a row that were hit, by column: open addressing, at most
  // half full. Parts filled by different threads never share a cache line.
  class alignas(64) SparseRow {
   public:
    // Room for `columns` distinct columns without growing.
    void reserve(size_t columns);
    // A column not yet held, with its count.
    void put(uint32_t column, uint32_t count);
    uint32_t count(uint32_t column) const;

   private:
    struct Slot {
      uint32_t column_plus_1 = 0;  // 0: free
      uint32_t count = 0;
    };
    void grow();
    void rehash(size_t slot_count);
    std::vector<Slot> slots_;
    size_t size_ = 0;
  };

  PositionSketch(uint32_t bits, uint64_t sparse_limit, std::atomic<uint32_t>* counters);

  uint32_t column(uint32_t row, uint64_t key) const {
    return static_cast<uint32_t>(mix64(key ^ kSketchSeeds[row]) & mask_);
  }
  size_t index(uint32_t row, uint64_t key) const { return (size_t{row} << bits_) + column(row, key); }
  uint32_t part_of(uint32_t column) const { return static_cast<uint32_t>((uint64_t{column} * kParts) >> bits_); }

  void add_dense(uint64_t key) {
    for (uint32_t row = 0; row < SKETCH_ROWS; ++row) bump(counters_[index(row, key)]);
  }
  // Sorts columns below 2^bits, using `scratch` for room.
  static void sort_columns(std::vector<uint32_t>& columns, std::vector<uint32_t>& scratch,
                           uint32_t bits);
  // Keeps the runs of equal sorted columns of a row that reach `floor` as their counts.
  void store_runs(uint32_t row, const std::vector<uint32_t>& sorted, uint32_t floor);
  void report(SketchNotes& notes);
  void go_dense();
  void flush(SketchNotes& notes);

  static void bump(std::atomic<uint32_t>& c) {
    // Far below the top a plain add cannot overflow (at most one add per thread can be in
    // flight between the load and the add); near it, a compare-exchange loop saturates.
    uint32_t v = c.load(std::memory_order_relaxed);
    if (v < (1u << 31)) {
      c.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    while (v != UINT32_MAX && !c.compare_exchange_weak(v, v + 1, std::memory_order_relaxed)) {
    }
  }

  uint32_t bits_;
  uint64_t mask_;
  size_t bytes_;
  uint64_t sparse_limit_;
  std::atomic<uint32_t>* counters_;
  std::atomic<bool> dense_{false};
  std::atomic<uint64_t> noted_{0};
  SparseRow sparse_[SKETCH_ROWS][kParts];
};

}  // namespace tavrik
