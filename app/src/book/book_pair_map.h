// A flat open-addressing hash map from (position key, book move) to a value. The book
// passes update these maps once per counted ply, so they avoid node allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "book/book_sketch.h"

namespace tavrik {

struct BookPair {
  uint64_t key = 0;
  uint16_t move = 0;
  friend bool operator==(const BookPair&, const BookPair&) = default;
};

template <typename V>
class BookPairMap {
 public:
  struct Slot {
    uint64_t key;
    uint16_t move;  // kEmpty when the slot is free
    V value;
  };

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The value of (key, move), inserted as V{} first when absent; `inserted` tells which.
  V& upsert(uint64_t key, uint16_t move, bool& inserted) {
    if ((size_ + 1) * 4 > slots_.size() * 3) grow();
    size_t i = slot_of(key, move);
    for (;;) {
      Slot& s = slots_[i];
      if (s.move == kEmpty) {
        s.key = key;
        s.move = move;
        s.value = V{};
        ++size_;
        inserted = true;
        return s.value;
      }
      if (s.key == key && s.move == move) {
        inserted = false;
        return s.value;
      }
      i = (i + 1) & (slots_.size() - 1);
    }
  }
  V& operator[](BookPair p) {
    bool inserted;
    return upsert(p.key, p.move, inserted);
  }

  const V* find(uint64_t key, uint16_t move) const {
    if (slots_.empty()) return nullptr;
    size_t i = slot_of(key, move);
    for (;;) {
      const Slot& s = slots_[i];
      if (s.move == kEmpty) return nullptr;
      if (s.key == key && s.move == move) return &s.value;
      i = (i + 1) & (slots_.size() - 1);
    }
  }

  // Calls f(key, move, value) for every entry, in no particular order.
  template <typename F>
  void for_each(F&& f) const {
    for (const Slot& s : slots_)
      if (s.move != kEmpty) f(s.key, s.move, s.value);
  }

 private:
  // Book moves use at most 15 bits, so this value never names a move.
  static constexpr uint16_t kEmpty = 0xFFFF;

  size_t slot_of(uint64_t key, uint16_t move) const {
    return mix64(key ^ (uint64_t{move} * 0x9e3779b97f4a7c15ULL)) & (slots_.size() - 1);
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{0, kEmpty, V{}});
    size_ = 0;
    for (const Slot& s : old) {
      if (s.move == kEmpty) continue;
      bool inserted;
      upsert(s.key, s.move, inserted) = s.value;
    }
  }

  std::vector<Slot> slots_;
  size_t size_ = 0;
};

// Play counts per (position, move). Kept in 64 bits: one position can be played far more
// than 2^32 times in a large collection.
using MoveCounts = BookPairMap<uint64_t>;
// Key of the position each counted (position, move) leads to.
using ChildIndex = BookPairMap<uint64_t>;

}  // namespace tavrik
