/*
 * Decides line by line whether a game begins, carrying two flags about the current game from one
 * classified line to the next. Whole lines and lines in pieces share the classifier state, and
 * both end in starts_game.
 */
#include "count/pgn_game_starts.h"

namespace tavrik {

void PgnGameStarts::feed(std::string_view piece) {
  if (!line_open_) {
    line_open_ = true;
    scanner_.begin(state_);
    if (first_line_ && piece.starts_with("\xEF\xBB\xBF")) piece.remove_prefix(3);
  }
  scanner_.feed(piece);
}

bool PgnGameStarts::whole_line(std::string_view line) {
  if (first_line_ && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  first_line_ = false;
  return starts_game(classify_pgn_line(state_, line));
}

bool PgnGameStarts::end_line() {
  // No piece was fed, so the line is empty; the scanner must still begin before it can finish.
  if (!line_open_) scanner_.begin(state_);
  line_open_ = false;
  first_line_ = false;
  return starts_game(scanner_.finish(state_));
}

bool PgnGameStarts::starts_game(LineKind kind) {
  switch (kind) {
    case LineKind::kEscape:
      return false;
    case LineKind::kBlank:
      // After movetext a blank line ends the game.
      if (movetext_seen_) has_content_ = false;
      movetext_seen_ = false;
      return false;
    case LineKind::kTag: {
      // A tag line after movetext ends that game and begins the next.
      const bool start = !has_content_ || movetext_seen_;
      movetext_seen_ = false;
      has_content_ = true;
      return start;
    }
    case LineKind::kMovetext: {
      // A blank line between tags and movetext leaves has_content_ set, so this movetext joins the
      // game its tags began.
      const bool start = !has_content_;
      movetext_seen_ = true;
      has_content_ = true;
      return start;
    }
  }
  return false;
}

}  // namespace tavrik
