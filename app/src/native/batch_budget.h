// A memory budget per batch. Batches are handed over by game count (--batch-size), but
// games differ a lot in size (a clock comment on every move makes eighty annotation rows of
// a game): a reader also hands a batch over once its rows hold about this many bytes, so
// the batches in flight (the one being filled, two queued, the one being stored) stay well
// under the memory cap whatever the games hold.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "game/records.h"

namespace tavrik {

inline constexpr size_t kBatchByteBudget = size_t{64} << 20;

namespace batch_budget_detail {

// Heap bytes of a text beyond the string object itself (short texts live inside it).
inline size_t text_heap(const std::string& s) {
  return s.capacity() > 15 ? s.capacity() + 1 : 0;
}
inline size_t text_heap(const std::optional<std::string>& s) { return s ? text_heap(*s) : 0; }

}  // namespace batch_budget_detail

// About the bytes one row takes in a batch: the row itself and what it owns on the heap.
inline size_t batch_bytes(const GameRow& row) {
  using batch_budget_detail::text_heap;
  size_t n = sizeof(GameRow) + row.move_tree.capacity() * sizeof(MoveCode);
  n += text_heap(row.event) + text_heap(row.site) + text_heap(row.round) + text_heap(row.white) +
       text_heap(row.black) + text_heap(row.eco) + text_heap(row.annotator) +
       text_heap(row.time_control) + text_heap(row.starting_fen);
  if (row.headers) {
    n += row.headers->capacity() * sizeof(std::pair<std::string, std::string>);
    for (const auto& [name, value] : *row.headers) n += text_heap(name) + text_heap(value);
  }
  if (row.tags) {
    n += row.tags->capacity() * sizeof(std::string);
    for (const std::string& tag : *row.tags) n += text_heap(tag);
  }
  return n;
}

inline size_t batch_bytes(const AnnotationRows& rows) { return rows.bytes(); }

}  // namespace tavrik
