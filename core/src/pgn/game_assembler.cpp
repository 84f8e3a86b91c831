/*
 * Gathers one game's lines while counting their bytes against the bound. Once the count passes it,
 * the movetext is released and later lines are ignored. That lasts until clear_game() readies the
 * buffers for the next game.
 */
#include "pgn/game_assembler.h"

#include <string>

namespace tavrik {

void PgnGameAssembler::mark_oversized() {
  if (game_.oversized) return;
  game_.oversized = true;
  // The memory goes back at once: the bound is what a game may cost.
  std::string().swap(game_.movetext);
}

void PgnGameAssembler::add(LineKind kind, std::string_view line) {
  if ((kind == LineKind::kTag || kind == LineKind::kMovetext) && !game_.oversized) {
    // Counted before storing, so the line that crosses the bound is dropped: with a bound of 10,
    // two 4-byte lines count 5 + 5 and fit, a third does not.
    game_bytes_ += line.size() + 1;
    if (game_bytes_ > max_game_bytes_) mark_oversized();
  }
  if (game_.oversized) return;
  switch (kind) {
    case LineKind::kEscape:
    case LineKind::kBlank:
      break;
    case LineKind::kTag: {
      TagPair& slot = game_.tags.next_slot();
      if (parse_tag_line(line, slot)) game_.tags.commit();
      break;
    }
    case LineKind::kMovetext:
      if (movetext_added_) game_.movetext.push_back('\n');
      movetext_added_ = true;
      game_.movetext.append(line);
      break;
  }
}

void PgnGameAssembler::add_unkept(LineKind kind) {
  if (kind == LineKind::kTag || kind == LineKind::kMovetext) mark_oversized();
}

void PgnGameAssembler::clear_game() {
  game_.tags.clear();
  game_.movetext.clear();
  // Tested before the flag is cleared: mark_oversized() gave the buffer away.
  if (game_.oversized && game_.movetext.capacity() < 4096) game_.movetext.reserve(4096);
  game_.oversized = false;
  game_bytes_ = 0;
  movetext_added_ = false;
}

void PgnGameAssembler::reset() {
  clear_game();
  splitter_.reset();
}

}  // namespace tavrik
