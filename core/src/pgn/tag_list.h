// The tag pairs of one game in input order. Clearing keeps the pairs' storage, so reading
// game after game allocates nothing once the strings have grown.
#pragma once

#include <cstddef>
#include <vector>

#include "pgn/tag_pair.h"

namespace tavrik {

class TagList {
 public:
  TagList() { pairs_.reserve(16); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const TagPair& operator[](size_t i) const { return pairs_[i]; }
  const TagPair* begin() const { return pairs_.data(); }
  const TagPair* end() const { return pairs_.data() + size_; }

  // A slot for the next pair, with whatever text a former game left in it; commit() keeps it.
  TagPair& next_slot() {
    if (size_ == pairs_.size()) pairs_.emplace_back();
    return pairs_[size_];
  }
  void commit() { ++size_; }
  void push_back(TagPair pair) {
    next_slot() = std::move(pair);
    commit();
  }
  void clear() { size_ = 0; }

 private:
  std::vector<TagPair> pairs_;
  size_t size_ = 0;
};

}  // namespace tavrik
