/*
 * Stores each row as a fixed-size entry that locates its texts and NAG list by offset and length
 * in two shared arenas. Writes of single fields go through one routine that puts the bytes at an
 * arena's end, and reads build views from the offsets. Offsets stay right when an arena
 * reallocates, while views already handed out do not. Truncation relies on each row being filled
 * while it is the last one.
 */
#include "game/annotation_rows.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tavrik {

void AnnotationRows::reserve(size_t rows, size_t text_bytes) {
  entries_.reserve(rows);
  text_.reserve(text_bytes);
}

void AnnotationRows::clear() {
  entries_.clear();
  text_.clear();
  nag_bytes_.clear();
  oversized_ = false;
}

void AnnotationRows::truncate(size_t rows) {
  if (rows >= entries_.size()) return;
  // Every row's texts are written while it is the last row, so the dropped rows' bytes
  // are the arenas' ends from their first field on.
  uint64_t text_end = text_.size();
  uint64_t nag_end = nag_bytes_.size();
  // The cut is the lowest offset among the dropped rows: with 50 text bytes and dropped comments
  // at 30 and 42, the arena shrinks to 30. An absent field may have offset 0, so without the
  // present test it could wipe the texts of the kept rows.
  for (size_t i = rows; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.present & (1u << kComment)) text_end = std::min(text_end, e.offset[kComment]);
    if (e.present & (1u << kStarting)) text_end = std::min(text_end, e.offset[kStarting]);
    if (e.present & (1u << kNags)) nag_end = std::min(nag_end, e.offset[kNags]);
  }
  entries_.resize(rows);
  text_.resize(text_end);
  nag_bytes_.resize(nag_end);
}

AnnotationRow AnnotationRows::operator[](size_t i) const {
  const Entry& e = entries_[i];
  AnnotationRow row;
  row.game_id = e.game_id;
  row.move_id = e.move_id;
  // The present bit, not the length, decides, so an empty comment reads back as an empty text and
  // a missing one as nullopt.
  if (e.present & (1u << kComment)) row.comment = text_of(e, kComment);
  if (e.present & (1u << kStarting)) row.starting_comment = text_of(e, kStarting);
  if (e.present & (1u << kNags)) {
    row.nags = std::span<const uint8_t>(nag_bytes_.data() + e.offset[kNags], e.length[kNags]);
  }
  return row;
}

size_t AnnotationRows::add(int32_t game_id, int32_t move_id) {
  Entry& e = entries_.emplace_back();
  e.game_id = game_id;
  e.move_id = move_id;
  return entries_.size() - 1;
}

void AnnotationRows::push_back(const AnnotationRow& row) {
  const size_t i = add(row.game_id, row.move_id);
  if (row.comment) set_comment(i, *row.comment);
  if (row.starting_comment) set_starting_comment(i, *row.starting_comment);
  if (row.nags) set_nags(i, *row.nags);
}

void AnnotationRows::append(const AnnotationRows& from, int32_t game_id) {
  const uint64_t text_base = text_.size();
  const uint64_t nag_base = nag_bytes_.size();
  text_ += from.text_;
  nag_bytes_.insert(nag_bytes_.end(), from.nag_bytes_.begin(), from.nag_bytes_.end());
  oversized_ |= from.oversized_;
  const size_t first = entries_.size();
  entries_.insert(entries_.end(), from.entries_.begin(), from.entries_.end());
  // Copied offsets still count from the start of the source's arenas, so each is shifted by the
  // size this arena had before: offset 20 behind 100 existing bytes becomes 120. Absent fields
  // shift too, which does no harm as their offsets are not read.
  for (size_t i = first; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    e.game_id = game_id;
    e.offset[kComment] += text_base;
    e.offset[kStarting] += text_base;
    e.offset[kNags] += nag_base;
  }
}

void AnnotationRows::set_game_id(size_t first, size_t end, int32_t game_id) {
  for (size_t i = first; i < end; ++i) entries_[i].game_id = game_id;
}

void AnnotationRows::set_field(size_t i, Field field, const void* data, size_t size) {
  // Lengths are kept in 32 bits. A larger field is refused before anything is touched, and only
  // the flag records it.
  if (size > std::numeric_limits<uint32_t>::max()) {
    oversized_ = true;
    return;
  }
  Entry& e = entries_[i];
  const bool is_nags = field == kNags;
  const size_t arena_size = is_nags ? nag_bytes_.size() : text_.size();
  // The replaced bytes come back when nothing was written after them.
  size_t at = arena_size;
  // A field at offset 30 with length 10 in a 40-byte arena is the last one written, so its
  // replacement starts at 30 again. Otherwise the new bytes go to the end and the old ones stay in
  // the arena, unreferenced.
  if ((e.present & (1u << field)) && e.offset[field] + e.length[field] == arena_size) {
    at = e.offset[field];
  }
  if (is_nags) {
    nag_bytes_.resize(at + size);
    // An empty list may come with a null pointer, which must not reach memcpy.
    if (size > 0) std::memcpy(nag_bytes_.data() + at, data, size);
  } else {
    text_.resize(at);
    text_.append(static_cast<const char*>(data), size);
  }
  e.offset[field] = at;
  e.length[field] = static_cast<uint32_t>(size);
  e.present |= static_cast<uint8_t>(1u << field);
}

}  // namespace tavrik
