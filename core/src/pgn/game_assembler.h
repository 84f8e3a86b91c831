// Turns classified PGN lines into games. Fed line by line, it serves both the stream reader
// and callers that already hold whole games in memory (the book builder's chunk workers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/record_limit.h"
#include "pgn/game_splitter.h"
#include "pgn/line_break.h"
#include "pgn/pgn_game_text.h"

namespace tavrik {

class PgnGameAssembler {
 public:
  // A game whose tag and movetext lines (one byte each for their breaks) take more than
  // max_game_bytes is kept no further: it is handed over marked oversized.
  explicit PgnGameAssembler(size_t max_game_bytes = kMaxRecordBytes) : max_game_bytes_(max_game_bytes) {}

  // A tag or movetext line has been added since the last game was handed over.
  bool has_content() const { return splitter_.has_content(); }
  const PgnGameText& game() const { return game_; }
  // Starts over as for a new input (fresh line state, first line again); storage is kept.
  void reset();

  // Feeds one line (without its line break); on_game(const PgnGameText&) is called for a
  // game the line completes and returns false to stop, in which case the line is not used.
  // Returns on_game's verdict.
  template <typename OnGame>
  bool feed(std::string_view line, OnGame&& on_game) {
    const PgnLineStep step = splitter_.line(line);
    if (!end_game(step, on_game)) return false;
    add(step.kind, line);
    return true;
  }

  // A line too long to hold, fed in pieces: it is classified as a whole, and the game it
  // belongs to becomes oversized.
  void begin_long_line(std::string_view head) { splitter_.begin_long_line(head); }
  void feed_long_line(std::string_view piece) { splitter_.feed_long_line(piece); }
  template <typename OnGame>
  bool end_long_line(OnGame&& on_game) {
    const PgnLineStep step = splitter_.end_long_line();
    if (!end_game(step, on_game)) return false;
    add_unkept(step.kind);
    return true;
  }

  // At the end of the input: hands over a game with content.
  template <typename OnGame>
  void finish(OnGame&& on_game) {
    if (splitter_.has_content()) on_game(game_);
    clear_game();
  }

 private:
  template <typename OnGame>
  bool end_game(const PgnLineStep& step, OnGame& on_game) {
    if (!step.ends_game) return true;
    if (!on_game(game_)) return false;
    clear_game();
    return true;
  }
  // Adds the classified line to the game being collected.
  void add(LineKind kind, std::string_view line);
  // Follows a line of the game without keeping it (the game is oversized).
  void add_unkept(LineKind kind);
  void mark_oversized();
  // Empties the game; storage is kept.
  void clear_game();

  PgnGameSplitter splitter_;
  PgnGameText game_;
  size_t max_game_bytes_;
  size_t game_bytes_ = 0;
  bool movetext_added_ = false;  // the game holds a movetext line (the next one follows an LF)
};

// Reads the games of bytes that hold whole lines (a fresh line state, a byte-order mark
// removed from the first line), calling on_game(const PgnGameText&) for each; on_game
// returns false to stop. The assembler is reset first and lends its storage.
template <typename OnGame>
void assemble_pgn_games(std::string_view bytes, PgnGameAssembler& assembler, OnGame&& on_game) {
  assembler.reset();
  bool go_on = true;
  for_each_pgn_line(bytes, [&](std::string_view line, const char*) {
    go_on = assembler.feed(line, on_game);
    return go_on;
  });
  if (go_on) assembler.finish(on_game);
}

}  // namespace tavrik
