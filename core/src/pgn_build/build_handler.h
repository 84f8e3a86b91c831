// Feeds the movetext events of one PGN game into its GameBuilder: what the import, its
// fuzz target and the benchmarks all do with a game's movetext. Remembers why a game
// failed; once it has, events are passed over (a failed move also stops the walk).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/record_limit.h"
#include "game/game_builder.h"
#include "notation/san_reader.h"
#include "pgn/movetext.h"

namespace tavrik {

struct PgnBuildHandler : MovetextHandler {
  GameBuilder* builder = nullptr;
  uint32_t ply = 0;               // main-line plies read, the failed one included
  const char* failure = nullptr;  // issue class when the game failed
  std::string failed_san;         // the move that failed, or what went wrong

  void on_begin_variation() {
    if (failure) return;
    if (static_cast<size_t>(builder->depth()) >= kMaxVariationDepth) {
      failure = "nesting";
      failed_san = "variations nested deeper than " + std::to_string(kMaxVariationDepth) + " levels";
      return;
    }
    builder->begin_variation();
  }
  void on_end_variation() {
    if (!failure) builder->end_variation();
  }
  void on_comment(std::string_view text, bool starting) {
    if (failure) return;
    if (starting) {
      builder->add_starting_comment(text);
    } else {
      builder->add_comment(text);
    }
  }
  void on_nag(uint8_t nag) {
    if (failure) return;
    builder->add_nag(nag);
  }
  void on_null_move(uint32_t depth) {
    if (failure) return;
    if (depth == 0) ++ply;
    builder->play_null_move();
  }
  bool on_move(std::string_view san, uint32_t depth) {
    if (failure) return false;
    if (depth == 0) ++ply;
    const auto move = san_to_move(builder->board(), san, builder->checkers());
    if (!move) {
      failure = "bad_san";
    } else if (!builder->play_legal_move(*move).is_ok()) {
      failure = "illegal_move";
    } else {
      return true;
    }
    failed_san.assign(san);
    return false;
  }
};

}  // namespace tavrik
