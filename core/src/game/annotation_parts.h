// The annotation rows of a batch as the parts they were built in: ranges of stores that a
// reader filled for several games at once (a block's worth), or stores of one game each.
// Gathering rows this way copies none of them. A store is shared: the games of one block
// can end up in two batches.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "game/annotation_rows.h"

namespace tavrik {

// Rows [first, end) of `rows`.
struct AnnotationSlice {
  std::shared_ptr<const AnnotationRows> rows;
  size_t first = 0;
  size_t end = 0;
};

class AnnotationParts {
 public:
  AnnotationParts() = default;
  // All of `rows`, as the one part.
  AnnotationParts(AnnotationRows rows);  // NOLINT: a batch built whole converts
  // The rows of `rows`, which must outlive this object and stay unchanged; not owned.
  static AnnotationParts view_of(const AnnotationRows& rows);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // About the bytes the rows take (their share of each store), for a batch's budget.
  size_t bytes() const { return bytes_; }
  // Whether a store holds a text too large to be stored (AnnotationRows::oversized).
  bool oversized() const;
  const std::vector<AnnotationSlice>& parts() const { return parts_; }

  // Appends the slice's rows; a slice that goes on where the last part ends joins it.
  void add(AnnotationSlice slice);
  // Appends every row of `rows`.
  void add(AnnotationRows rows);
  // Drops every part (releasing its store), keeping the room of the list.
  void clear();

  // Calls f(const AnnotationRows& store, size_t first, size_t end) for the rows [first, end)
  // of the whole, part by part in order; stops early when f returns false.
  template <typename F>
  void for_each_range(size_t first, size_t end, F&& f) const {
    size_t at = 0;  // index of the first row of part i in the whole
    for (const AnnotationSlice& part : parts_) {
      const size_t n = part.end - part.first;
      if (first >= end) return;
      if (first < at + n) {
        const size_t from = part.first + (first - at);
        const size_t to = part.first + (std::min(end, at + n) - at);
        if (!f(*part.rows, from, to)) return;
        first = at + n;
      }
      at += n;
    }
  }

 private:
  std::vector<AnnotationSlice> parts_;
  size_t size_ = 0;
  size_t bytes_ = 0;
};

// Stores for block-wide rows. A store taken here comes back, emptied with its room kept,
// when the last batch holding a part of it lets it go; spares beyond `max_bytes` of room
// are freed instead.
class AnnotationStorePool : public std::enable_shared_from_this<AnnotationStorePool> {
 public:
  explicit AnnotationStorePool(size_t max_bytes) : max_bytes_(max_bytes) {}
  static std::shared_ptr<AnnotationStorePool> make(size_t max_bytes) {
    return std::make_shared<AnnotationStorePool>(max_bytes);
  }
  // An empty store.
  std::shared_ptr<AnnotationRows> take();

 private:
  void give(AnnotationRows* rows);

  const size_t max_bytes_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<AnnotationRows>> spares_;
  size_t spare_bytes_ = 0;
};

}  // namespace tavrik
