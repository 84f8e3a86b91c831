// Turns classified PGN lines into games. Fed line by line, it serves both the stream reader
// and callers that already hold whole games in memory (the book builder's chunk workers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/record_limit.h"
#include "pgn/line_break.h"
#include "pgn/pgn_game_text.h"
#include "pgn/pgn_line.h"
#include "pgn/pgn_line_scanner.h"

namespace tavrik {

class PgnGameAssembler {
 public:
  // A game whose tag and movetext lines (one byte each for their breaks) take more than
  // max_game_bytes is kept no further: it is handed over marked oversized.
  explicit PgnGameAssembler(size_t max_game_bytes = kMaxRecordBytes) : max_game_bytes_(max_game_bytes) {}

  // Classifies the next line (without its line break; a byte-order mark on the very first
  // line is removed first). When the result says the game so far is complete
  // (ends_game), the caller takes game() and calls clear_game() before add().
  LineKind classify(std::string_view& line);
  bool ends_game(LineKind kind) const {
    return movetext_seen_ && (kind == LineKind::kBlank || kind == LineKind::kTag);
  }
  // Adds the classified line to the game being collected.
  void add(LineKind kind, std::string_view line);

  // A tag or movetext line has been added since the last clear_game().
  bool has_content() const { return has_content_; }
  const PgnGameText& game() const { return game_; }
  // Empties the game (storage is kept) and its flags; the line state goes on.
  void clear_game();
  // Starts over as for a new input (fresh line state, first line again); storage is kept.
  void reset();

  // Feeds one line; on_game(const PgnGameText&) is called for a game the line completes and
  // returns false to stop, in which case the line is not used. Returns on_game's verdict.
  template <typename OnGame>
  bool feed(std::string_view line, OnGame&& on_game) {
    const LineKind kind = classify(line);
    return feed_classified(kind, line, on_game);
  }

  // A line too long to hold, fed in pieces: it is classified as a whole, and the game it
  // belongs to becomes oversized.
  void begin_long_line(std::string_view head);
  void feed_long_line(std::string_view piece) { scanner_.feed(piece); }
  template <typename OnGame>
  bool end_long_line(OnGame&& on_game) {
    const LineKind kind = scanner_.finish(state_);
    return feed_classified(kind, std::string_view(), on_game, true);
  }

  // At the end of the input: hands over a game with content.
  template <typename OnGame>
  void finish(OnGame&& on_game) {
    if (has_content_) on_game(game_);
    clear_game();
  }

 private:
  template <typename OnGame>
  bool feed_classified(LineKind kind, std::string_view line, OnGame& on_game, bool too_long = false) {
    if (ends_game(kind)) {
      if (!on_game(game_)) return false;
      clear_game();
    }
    if (too_long) {
      add_unkept(kind);
    } else {
      add(kind, line);
    }
    return true;
  }
  // Follows a line of the game without keeping it (the game is oversized).
  void add_unkept(LineKind kind);
  void mark_oversized();

  PgnLineState state_;
  PgnLineScanner scanner_;
  PgnGameText game_;
  size_t max_game_bytes_;
  size_t game_bytes_ = 0;
  bool first_line_ = true;
  bool movetext_seen_ = false;
  bool has_content_ = false;
};

// Splits bytes into lines, each ending before an LF, a CR LF or a lone CR, the last one at
// the end of the bytes. f(std::string_view line) returns false to stop; the result is
// false when it did.
template <typename F>
bool for_each_pgn_line(std::string_view bytes, F&& f) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const LineBreak br = find_line_break(p, end, true);
    const char* line_end = br.next != nullptr ? br.line_end : end;
    if (!f(std::string_view(p, static_cast<size_t>(line_end - p)))) return false;
    if (br.next == nullptr) break;
    p = br.next;
  }
  return true;
}

// Reads the games of bytes that hold whole lines (a fresh line state, a byte-order mark
// removed from the first line), calling on_game(const PgnGameText&) for each; on_game
// returns false to stop. The assembler is reset first and lends its storage.
template <typename OnGame>
void assemble_pgn_games(std::string_view bytes, PgnGameAssembler& assembler, OnGame&& on_game) {
  assembler.reset();
  bool go_on = true;
  for_each_pgn_line(bytes, [&](std::string_view line) {
    go_on = assembler.feed(line, on_game);
    return go_on;
  });
  if (go_on) assembler.finish(on_game);
}

}  // namespace tavrik
