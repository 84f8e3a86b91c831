// Assembles PGN lines into games for the book, by the same rules as the PGN layer's game
// assembler, but keeping only what the book reads: the filter's tag values and, for a game
// that passes the filter, its movetext. Tags only come before a game's movetext, so the
// verdict is final at its first movetext line and the movetext of a rejected game is
// never copied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "book/book_filter.h"
#include "pgn/game_splitter.h"
#include "pgn/tag_pair.h"

namespace tavrik {

struct BookGame {
  bool accepted = false;  // passed the game filter
  std::string movetext;   // lines joined with LF; empty for a rejected game
};

class BookGameReader {
 public:
  BookGameReader(uint32_t min_elo, uint32_t min_base_seconds) : min_elo_(min_elo), min_base_(min_base_seconds) {
    game_.movetext.reserve(4096);
  }

  // Starts over as for a new input: fresh line state, first line again (its byte-order
  // mark removed unless strip_bom is false).
  void reset(bool strip_bom = true) {
    clear_game();
    splitter_.reset(strip_bom);
  }

  // One line without its line break. on_game(const BookGame&) is called for a game the line
  // completes and returns false to stop (the line is then not used); returns its verdict.
  template <typename OnGame>
  bool feed(std::string_view line, OnGame&& on_game) {
    const PgnLineStep step = splitter_.line(line);
    if (step.ends_game) {
      if (!on_game(complete())) return false;
      clear_game();
    }
    add(step.kind, line);
    return true;
  }

  // At the end of the input: hands over a game with content.
  template <typename OnGame>
  void finish(OnGame&& on_game) {
    if (splitter_.has_content()) on_game(complete());
    clear_game();
  }

  // The games of bytes holding whole lines (a fresh line state; a byte-order mark on the
  // first line is removed when strip_bom).
  template <typename OnGame>
  void read_chunk(std::string_view bytes, OnGame&& on_game, bool strip_bom = true) {
    reset(strip_bom);
    const bool go_on =
        for_each_pgn_line(bytes, [&](std::string_view line, const char*) { return feed(line, on_game); });
    if (go_on) finish(on_game);
  }

 private:
  const BookGame& complete() {
    if (!verdict_known_) game_.accepted = tags_.passes(min_elo_, min_base_);
    return game_;
  }

  void add(LineKind kind, std::string_view line);
  void clear_game() {
    tags_.clear();
    game_.movetext.clear();
    game_.accepted = false;
    verdict_known_ = false;
    movetext_added_ = false;
  }

  uint32_t min_elo_;
  uint32_t min_base_;
  PgnGameSplitter splitter_;
  BookFilterTags tags_;
  TagPair scratch_;
  BookGame game_;
  bool movetext_added_ = false;  // the game holds a movetext line (the next one follows an LF)
  bool verdict_known_ = false;
};

}  // namespace tavrik
