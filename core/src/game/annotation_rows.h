// The annotation rows of one or many games, held column-wise: fixed-size entries plus one
// text arena and one NAG arena for all of them, so a row owns no heap block of its own.
// Cleared batch after batch, the lists keep their room and are refilled without growing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrik {

// One row of `annotations` as a view: the texts and the NAG list point into the store they
// came from (or, for a row being added, into whatever the caller holds), valid until that
// store is changed.
struct AnnotationRow {
  int32_t game_id = 0;
  int32_t move_id = 0;
  std::optional<std::string_view> comment;
  std::optional<std::string_view> starting_comment;
  std::optional<std::span<const uint8_t>> nags;
};

class AnnotationRows {
 public:
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Bytes the rows take: entries, texts and NAGs (for a batch's memory budget).
  size_t bytes() const { return entries_.size() * sizeof(Entry) + text_.size() + nag_bytes_.size(); }
  // Rows there is room for without growing.
  size_t capacity() const { return entries_.capacity(); }
  // Bytes of room the lists hold, used or not.
  size_t room_bytes() const { return entries_.capacity() * sizeof(Entry) + text_.capacity() + nag_bytes_.capacity(); }

  void reserve(size_t rows, size_t text_bytes);
  // Drops every row, keeping the room.
  void clear();
  // Drops the rows from `rows` on, with the texts and NAGs they alone hold.
  void truncate(size_t rows);

  AnnotationRow operator[](size_t i) const;
  int32_t game_id(size_t i) const { return entries_[i].game_id; }
  int32_t move_id(size_t i) const { return entries_[i].move_id; }
  // Whether the row holds anything to store: a comment, a starting comment or a NAG list
  // (an empty list counts).
  bool holds_something(size_t i) const { return entries_[i].present != 0; }
  size_t nag_count(size_t i) const { return entries_[i].length[kNags]; }

  // Appends a row with nothing in it yet and returns its index.
  size_t add(int32_t game_id, int32_t move_id);
  // Appends a copy of `row` (whose texts must not point into this store).
  void push_back(const AnnotationRow& row);
  // Appends every row of `from` (another store) with its game id set to `game_id`.
  void append(const AnnotationRows& from, int32_t game_id);
  // Sets the game id of the rows from `first` on (before `end`).
  void set_game_id(size_t first, int32_t game_id) { set_game_id(first, entries_.size(), game_id); }
  void set_game_id(size_t first, size_t end, int32_t game_id);

  // Setters of row i; each replaces what the row held in that field. Only the last row is
  // meant to change (as a builder fills it); a replaced text of it is taken back from the
  // arena when it was the last one written.
  void set_comment(size_t i, std::string_view text) { set_field(i, kComment, text.data(), text.size()); }
  void set_starting_comment(size_t i, std::string_view text) {
    set_field(i, kStarting, text.data(), text.size());
  }
  void set_nags(size_t i, std::span<const uint8_t> nags) { set_field(i, kNags, nags.data(), nags.size()); }

  // Whether a text or NAG list of 4 GiB or more was offered: it is not held (the field
  // stays as it was) and the rows cannot be stored. No reader's record is that large.
  bool oversized() const { return oversized_; }

  // Iteration yields rows by value (views).
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = AnnotationRow;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = AnnotationRow;
    const_iterator() = default;
    const_iterator(const AnnotationRows* rows, size_t i) : rows_(rows), i_(i) {}
    AnnotationRow operator*() const { return (*rows_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++i_;
      return old;
    }
    bool operator==(const const_iterator& other) const { return i_ == other.i_; }

   private:
    const AnnotationRows* rows_ = nullptr;
    size_t i_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, entries_.size()}; }

 private:
  // Field k (kComment, kStarting, kNags as 0, 1, 2) at offset[k] with length[k].
  struct Entry {
    int32_t game_id = 0;
    int32_t move_id = 0;
    uint64_t offset[3] = {0, 0, 0};
    uint32_t length[3] = {0, 0, 0};
    uint8_t present = 0;  // bit k set: field k present
  };
  enum Field : uint8_t { kComment = 0, kStarting = 1, kNags = 2 };

  void set_field(size_t i, Field field, const void* data, size_t size);
  std::string_view text_of(const Entry& e, Field f) const {
    return {text_.data() + e.offset[f], e.length[f]};
  }

  std::vector<Entry> entries_;
  std::string text_;
  std::vector<uint8_t> nag_bytes_;
  bool oversized_ = false;
};

}  // namespace tavrik
