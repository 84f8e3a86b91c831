// Which games count toward a book: rated games between two players of at least min_elo at
// a base time of at least min_base_seconds, played from the standard start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrik {

// The tag values the filter reads. For a name given more than once the last one decides.
class BookFilterTags {
 public:
  void clear();
  void note(std::string_view name, std::string_view value);
  bool passes(uint32_t min_elo, uint32_t min_base_seconds) const;

 private:
  std::string event_, white_elo_, black_elo_, time_control_;
  bool has_event_ = false, has_white_elo_ = false, has_black_elo_ = false, has_time_control_ = false;
  // A set-up start position: its moves were not played from the standard start, so they
  // would add entries for positions that never occurred.
  bool has_fen_ = false;
};

// Rated (the Event, lower-cased, contains "rated"), both Elos valid numbers of at least
// min_elo, the TimeControl base (before the first '+') a number of at least
// min_base_seconds, and no non-blank FEN tag. `tags` is any range of pairs with `name`
// and `value`.
template <typename Tags>
bool passes_game_filter(const Tags& tags, uint32_t min_elo, uint32_t min_base_seconds) {
  BookFilterTags seen;
  for (const auto& tag : tags) seen.note(tag.name, tag.value);
  return seen.passes(min_elo, min_base_seconds);
}

}  // namespace tavrik
