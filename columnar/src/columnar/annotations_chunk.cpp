/*
 * Fills one DuckDB chunk in two passes over the same rows. The first counts the rows to keep and
 * their NAGs and finds where the chunk ends; the second writes the columns. Both passes must skip
 * the same rows, or the sizes set at the end would not match what was written. Since next moves to
 * the end of the range, repeated calls walk through all the rows up to the limit.
 */
#include "columnar/annotations_chunk.h"

#include "columnar/vector_fill.h"

namespace tavrik {

using namespace columnar_detail;

Status fill_annotations_chunk(duckdb_data_chunk chunk, const AnnotationParts& rows, size_t& next,
                              size_t end_limit) {
  if (rows.oversized()) return Status::internal_error("a text is longer than DuckDB can store");
  duckdb_data_chunk_reset(chunk);
  const idx_t capacity = duckdb_vector_size();

  // Pick the rows of this chunk first: the NAG child vector is sized once.
  const size_t first = next;
  idx_t count = 0;
  idx_t nag_total = 0;
  size_t end = first;
  rows.for_each_range(first, end_limit, [&](const AnnotationRows& store, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i, ++end) {
      // Tested before the row is looked at, so end stays on the first row not taken. With a
      // capacity of 2048 and 3000 kept rows from 0 on, one call takes 2048 and leaves next at
      // 2048, and the following call takes 952.
      if (count == capacity) return false;
      if (!store.holds_something(i)) continue;
      ++count;
      nag_total += store.nag_count(i);
    }
    return true;
  });
  next = end;

  duckdb_vector game_v = duckdb_data_chunk_get_vector(chunk, 0);
  duckdb_vector move_v = duckdb_data_chunk_get_vector(chunk, 1);
  duckdb_vector comment_v = duckdb_data_chunk_get_vector(chunk, 2);
  duckdb_vector starting_v = duckdb_data_chunk_get_vector(chunk, 3);
  duckdb_vector nags_v = duckdb_data_chunk_get_vector(chunk, 4);

  int32_t* game_ids = data_of<int32_t>(game_v);
  int32_t* move_ids = data_of<int32_t>(move_v);
  auto* comments = data_of<duckdb_string_t>(comment_v);
  auto* starting = data_of<duckdb_string_t>(starting_v);
  uint64_t* comment_valid = all_valid(comment_v, count);
  uint64_t* starting_valid = all_valid(starting_v, count);
  // Must come before the child's data pointer is fetched below, because reserving may move the
  // child's buffer.
  duckdb_list_vector_reserve(nags_v, nag_total);
  auto* nag_entries = data_of<duckdb_list_entry>(nags_v);
  uint64_t* nags_valid = all_valid(nags_v, count);
  uint8_t* nag_items = data_of<uint8_t>(duckdb_list_vector_get_child(nags_v));

  bool ok = true;
  idx_t row = 0;
  idx_t offset = 0;
  rows.for_each_range(first, end, [&](const AnnotationRows& store, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      if (!store.holds_something(i)) continue;
      const AnnotationRow a = store[i];
      game_ids[row] = a.game_id;
      move_ids[row] = a.move_id;
      // A text that fails does not stop the loop; the failure is returned after the chunk is
      // filled.
      ok &= put_optional_text(comments, comment_valid, row, a.comment);
      ok &= put_optional_text(starting, starting_valid, row, a.starting_comment);
      // Lists lie end to end in the child vector: sizes 2, 0 and 3 get offsets 0, 2 and 2. An
      // empty list stays valid and so differs from NULL; its copy is skipped because its data
      // pointer may be null.
      if (a.nags) {
        nag_entries[row] = {offset, a.nags->size()};
        if (!a.nags->empty()) std::memcpy(nag_items + offset, a.nags->data(), a.nags->size());
        offset += a.nags->size();
      } else {
        nag_entries[row] = {offset, 0};
        set_null(nags_valid, row);
      }
      ++row;
    }
    return true;
  });
  // DuckDB does not derive the child's size from the list entries, so it is set by hand.
  duckdb_list_vector_set_size(nags_v, nag_total);
  duckdb_data_chunk_set_size(chunk, count);
  if (!ok) return Status::internal_error("a text is longer than DuckDB can store");
  return Status::ok();
}

}  // namespace tavrik
