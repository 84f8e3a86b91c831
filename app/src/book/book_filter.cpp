/*
 * Decides from tag values whether a game counts. A caller passes each tag to note, which keeps the
 * latest value per name, and then asks passes; clear has to come between games. The flags tell
 * which strings belong to the current game, so a game lacking one of the four string tags is
 * rejected.
 */
#include "book/book_filter.h"

#include <optional>

#include "text/decimal.h"

namespace tavrik {
namespace {

bool contains_rated(std::string_view s) {
  for (size_t i = 0; i + 5 <= s.size(); ++i) {
    bool match = true;
    for (size_t j = 0; j < 5 && match; ++j) {
      char c = s[i + j];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      match = c == "rated"[j];
    }
    if (match) return true;
  }
  return false;
}

bool is_blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

}  // namespace

void BookFilterTags::clear() {
  // The strings keep their old text, which does no harm because passes tests a flag before reading
  // its string.
  has_event_ = has_white_elo_ = has_black_elo_ = has_time_control_ = has_fen_ = false;
}

void BookFilterTags::note(std::string_view name, std::string_view value) {
  if (name == "Event") {
    event_.assign(value);
    has_event_ = true;
  } else if (name == "WhiteElo") {
    white_elo_.assign(value);
    has_white_elo_ = true;
  } else if (name == "BlackElo") {
    black_elo_.assign(value);
    has_black_elo_ = true;
  } else if (name == "TimeControl") {
    time_control_.assign(value);
    has_time_control_ = true;
  } else if (name == "FEN") {
    // Assigned either way, so a later blank FEN takes back an earlier one.
    has_fen_ = !is_blank(value);
  }
}

bool BookFilterTags::passes(uint32_t min_elo, uint32_t min_base_seconds) const {
  if (has_fen_) return false;
  if (!has_event_ || !contains_rated(event_)) return false;
  if (!has_white_elo_ || !has_black_elo_) return false;
  const auto white = parse_decimal_u32(white_elo_, true);
  const auto black = parse_decimal_u32(black_elo_, true);
  if (!white || !black || *white < min_elo || *black < min_elo) return false;
  if (!has_time_control_ || time_control_ == "-") return false;
  const std::string_view tc = time_control_;
  // Without a '+', find gives npos and substr keeps the whole text; "180+2" yields "180".
  const auto base = parse_decimal_u32(tc.substr(0, tc.find('+')), false);
  return base && *base >= min_base_seconds;
}

}  // namespace tavrik
