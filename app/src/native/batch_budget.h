// The one byte budget of an import for the text and rows in flight, beside DuckDB's own
// memory limit. A quarter goes to the blocks between the reader and the sequencer (their
// text, and the records built from it, about twice as large); the rest to the batches
// alive at once: the one being filled, two queued, the one being stored and two emptied
// ones the writer hands back. Batches are handed over by game count (--batch-size), but
// games differ a lot in size (a clock comment on every move makes eighty annotation rows of
// a game): the loop also hands a batch over once its rows hold its share, so memory stays
// bounded whatever the games hold.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "game/annotation_parts.h"
#include "game/records.h"

namespace tavrik {

inline constexpr size_t kImportByteBudget = size_t{192} << 20;
inline constexpr size_t kBlockByteShare = kImportByteBudget / 4;
inline constexpr size_t kBatchesAlive = 6;
inline constexpr size_t kBatchByteBudget = (kImportByteBudget - kBlockByteShare) / kBatchesAlive;
// The room of emptied annotation stores kept for the workers to refill: the two emptied
// batches' share.
inline constexpr size_t kSpareRowsBytes = 2 * kBatchByteBudget;

// The text one block may hold before it goes to the workers, when `pool` blocks exist.
inline constexpr size_t block_text_budget(size_t pool) {
  const size_t share = kBlockByteShare / (3 * (pool == 0 ? 1 : pool));
  return share < (size_t{64} << 10) ? size_t{64} << 10 : share;
}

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

inline size_t batch_bytes(const AnnotationParts& rows) { return rows.bytes(); }

}  // namespace tavrik
