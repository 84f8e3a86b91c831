#include "pgn/game_assembler.h"

namespace tavrik {

LineKind PgnGameAssembler::classify(std::string_view& line) {
  if (first_line_) {
    first_line_ = false;
    if (line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  }
  return classify_pgn_line(state_, line);
}

void PgnGameAssembler::add(LineKind kind, std::string_view line) {
  switch (kind) {
    case LineKind::kEscape:
      break;
    case LineKind::kBlank:
      // A blank line after movetext ended the game (the caller took it); elsewhere it does
      // nothing, also inside a tag section.
      movetext_seen_ = false;
      break;
    case LineKind::kTag: {
      movetext_seen_ = false;
      has_content_ = true;
      TagPair& slot = game_.tags.next_slot();
      if (parse_tag_line(line, slot)) game_.tags.commit();
      break;
    }
    case LineKind::kMovetext:
      if (movetext_seen_) game_.movetext.push_back('\n');
      movetext_seen_ = true;
      has_content_ = true;
      game_.movetext.append(line);
      break;
  }
}

void PgnGameAssembler::clear_game() {
  game_.tags.clear();
  game_.movetext.clear();
  movetext_seen_ = false;
  has_content_ = false;
}

void PgnGameAssembler::reset() {
  clear_game();
  state_ = PgnLineState();
  first_line_ = true;
}

}  // namespace tavrik
