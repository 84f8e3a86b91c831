#include "count/pgn_game_starts.h"

namespace tavrik {

bool PgnGameStarts::starts_game(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (first_line_) {
    first_line_ = false;
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  }
  switch (classify_pgn_line(state_, line)) {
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
      const bool start = !has_content_;
      movetext_seen_ = true;
      has_content_ = true;
      return start;
    }
  }
  return false;
}

}  // namespace tavrik
