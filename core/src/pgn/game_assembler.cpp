#include "pgn/game_assembler.h"

#include <string>

namespace tavrik {

namespace {

std::string_view strip_bom(std::string_view line) {
  if (line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  return line;
}

}  // namespace

LineKind PgnGameAssembler::classify(std::string_view& line) {
  if (first_line_) {
    first_line_ = false;
    line = strip_bom(line);
  }
  return classify_pgn_line(state_, line);
}

void PgnGameAssembler::begin_long_line(std::string_view head) {
  if (first_line_) {
    first_line_ = false;
    head = strip_bom(head);
  }
  scanner_.begin(state_);
  scanner_.feed(head);
}

void PgnGameAssembler::mark_oversized() {
  if (game_.oversized) return;
  game_.oversized = true;
  // The memory goes back at once: the bound is what a game may cost.
  std::string().swap(game_.movetext);
}

void PgnGameAssembler::add(LineKind kind, std::string_view line) {
  if ((kind == LineKind::kTag || kind == LineKind::kMovetext) && !game_.oversized) {
    game_bytes_ += line.size() + 1;
    if (game_bytes_ > max_game_bytes_) mark_oversized();
  }
  if (game_.oversized) {
    add_unkept(kind);
    return;
  }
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

void PgnGameAssembler::add_unkept(LineKind kind) {
  switch (kind) {
    case LineKind::kEscape:
      return;
    case LineKind::kBlank:
      movetext_seen_ = false;
      return;
    case LineKind::kTag:
      movetext_seen_ = false;
      break;
    case LineKind::kMovetext:
      movetext_seen_ = true;
      break;
  }
  has_content_ = true;
  mark_oversized();
}

void PgnGameAssembler::clear_game() {
  game_.tags.clear();
  game_.movetext.clear();
  if (game_.oversized && game_.movetext.capacity() < 4096) game_.movetext.reserve(4096);
  game_.oversized = false;
  game_bytes_ = 0;
  movetext_seen_ = false;
  has_content_ = false;
}

void PgnGameAssembler::reset() {
  clear_game();
  state_ = PgnLineState();
  first_line_ = true;
}

}  // namespace tavrik
