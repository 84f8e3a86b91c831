// Turns classified PGN lines into games. Fed line by line, it serves both the stream reader
// and callers that already hold whole games in memory (the book builder's chunk workers).
#pragma once

#include <cstdint>
#include <string_view>

#include "pgn/pgn_game_text.h"
#include "pgn/pgn_line.h"

namespace tavrik {

class PgnGameAssembler {
 public:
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
    if (ends_game(kind)) {
      if (!on_game(game_)) return false;
      clear_game();
    }
    add(kind, line);
    return true;
  }
  // At the end of the input: hands over a game with content.
  template <typename OnGame>
  void finish(OnGame&& on_game) {
    if (has_content_) on_game(game_);
    clear_game();
  }

 private:
  PgnLineState state_;
  PgnGameText game_;
  bool first_line_ = true;
  bool movetext_seen_ = false;
  bool has_content_ = false;
};

// Splits bytes into lines: each ends before an LF (removed, then one CR before it), the
// last one at the end of the bytes. f(std::string_view line) returns false to stop; the
// result is false when it did.
template <typename F>
bool for_each_pgn_line(std::string_view bytes, F&& f) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const auto* lf = static_cast<const char*>(__builtin_memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* line_end = lf != nullptr ? lf : end;
    std::string_view line(p, static_cast<size_t>(line_end - p));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!f(line)) return false;
    if (lf == nullptr) break;
    p = lf + 1;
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
