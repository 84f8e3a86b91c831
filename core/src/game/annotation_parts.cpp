#include "game/annotation_parts.h"

#include <new>
#include <utility>

namespace tavrik {

namespace {

// The share of `rows`' bytes that the rows [first, end) take.
size_t share_of(const AnnotationRows& rows, size_t first, size_t end) {
  if (rows.empty()) return 0;
  // The product is taken in 128 bits so it cannot overflow. Division rounds down, so split shares
  // can sum to slightly less than the whole: 100 bytes over 3 rows, added one by one, count as 33
  // + 33 + 33 = 99.
  const unsigned __int128 part = static_cast<unsigned __int128>(rows.bytes()) * (end - first) / rows.size();
  return static_cast<size_t>(part);
}

}  // namespace

AnnotationParts::AnnotationParts(AnnotationRows rows) { add(std::move(rows)); }

AnnotationParts AnnotationParts::view_of(const AnnotationRows& rows) {
  AnnotationParts parts;
  // Aliasing an empty owner: the slice points at `rows` without owning it.
  parts.add(AnnotationSlice{std::shared_ptr<const AnnotationRows>(std::shared_ptr<const AnnotationRows>(), &rows), 0,
                            rows.size()});
  return parts;
}

bool AnnotationParts::oversized() const {
  for (const AnnotationSlice& part : parts_) {
    if (part.rows->oversized()) return true;
  }
  return false;
}

void AnnotationParts::add(AnnotationSlice slice) {
  if (!slice.rows || slice.end <= slice.first) return;
  size_ += slice.end - slice.first;
  bytes_ += share_of(*slice.rows, slice.first, slice.end);
  // Joining needs the very same store, compared by pointer: [0, 4) followed by [4, 9) becomes [0,
  // 9).
  if (!parts_.empty() && parts_.back().rows == slice.rows && parts_.back().end == slice.first) {
    parts_.back().end = slice.end;
    return;
  }
  parts_.push_back(std::move(slice));
}

void AnnotationParts::add(AnnotationRows rows) {
  if (rows.empty()) return;
  // Read before the move below empties `rows`.
  const size_t n = rows.size();
  add(AnnotationSlice{std::make_shared<const AnnotationRows>(std::move(rows)), 0, n});
}

void AnnotationParts::clear() {
  parts_.clear();
  size_ = 0;
  bytes_ = 0;
}

std::shared_ptr<AnnotationRows> AnnotationStorePool::take() {
  std::unique_ptr<AnnotationRows> rows;
  {
    std::lock_guard lock(mutex_);
    if (!spares_.empty()) {
      rows = std::move(spares_.back());
      spares_.pop_back();
      spare_bytes_ -= rows->room_bytes();
    }
  }
  if (!rows) rows = std::make_unique<AnnotationRows>();
  // The deleter holds a reference to the pool, so the pool outlives every store it has lent.
  return std::shared_ptr<AnnotationRows>(rows.release(),
                                         [pool = shared_from_this()](AnnotationRows* r) { pool->give(r); });
}

void AnnotationStorePool::give(AnnotationRows* given) {
  std::unique_ptr<AnnotationRows> rows(given);
  rows->clear();  // on the releasing thread, outside the lock
  const size_t room = rows->room_bytes();
  std::lock_guard lock(mutex_);
  if (spare_bytes_ + room > max_bytes_) return;  // freed as `rows` goes
  // This runs in a deleter, where an exception ends the process: with no memory to keep
  // it, the store is freed instead.
  try {
    spares_.push_back(std::move(rows));
  } catch (const std::bad_alloc&) {
    return;
  }
  spare_bytes_ += room;
}

}  // namespace tavrik
