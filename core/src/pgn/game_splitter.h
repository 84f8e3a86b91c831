// Where PGN games begin and end, decided in this one place. Fed an input's lines in order,
// it removes a byte-order mark from the first line, classifies every line and says whether
// the line ends the game read so far and whether a game begins at it. The game reader, the
// book's chunk cutter and its workers, and the game counter all split games with it.
#pragma once

#include <cstddef>
#include <string_view>

#include "pgn/line_break.h"
#include "pgn/pgn_line.h"
#include "pgn/pgn_line_scanner.h"

namespace tavrik {

struct PgnLineStep {
  LineKind kind = LineKind::kBlank;
  bool ends_game = false;    // the game read so far is complete before this line
  bool starts_game = false;  // a game begins at this line
};

class PgnGameSplitter {
 public:
  // strip_bom: a byte-order mark on the first line is removed (not for bytes that start in
  // the middle of an input).
  explicit PgnGameSplitter(bool strip_bom = true) : first_line_(strip_bom) {}

  // Starts over as for a new input.
  void reset(bool strip_bom = true) { *this = PgnGameSplitter(strip_bom); }

  // The next line, without its break; a byte-order mark removed from it is removed from
  // `line` too.
  PgnLineStep line(std::string_view& line) {
    if (first_line_) line = without_byte_order_mark(line);
    first_line_ = false;
    return decide(classify_pgn_line(state_, line));
  }

  // A line too long to hold, in pieces: its bytes go to the pieces in order (no line break
  // in them; a byte-order mark must come whole in the first piece of the first line).
  void begin_long_line(std::string_view head) {
    if (first_line_) head = without_byte_order_mark(head);
    first_line_ = false;
    scanner_.begin(state_);
    scanner_.feed(head);
  }
  void feed_long_line(std::string_view piece) { scanner_.feed(piece); }
  PgnLineStep end_long_line() { return decide(scanner_.finish(state_)); }

  // A tag or movetext line belongs to the game being read: at the end of the input it is
  // a game.
  bool has_content() const { return has_content_; }
  // A movetext line belongs to the game being read.
  bool movetext_seen() const { return movetext_seen_; }

  // Calls on_line(std::string_view line, const char* next, const PgnLineStep&) for each
  // line of bytes that holds whole lines (the last may end at the end of the bytes); next
  // is where the following line begins. on_line returns false to stop; the result is false
  // when it did.
  template <typename OnLine>
  bool split(std::string_view bytes, OnLine&& on_line) {
    return for_each_pgn_line(bytes, [&](std::string_view text, const char* next) {
      const PgnLineStep step = line(text);
      return on_line(text, next, step);
    });
  }

  static std::string_view without_byte_order_mark(std::string_view line) {
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    return line;
  }

 private:
  PgnLineStep decide(LineKind kind) {
    PgnLineStep step{kind, false, false};
    switch (kind) {
      case LineKind::kEscape:
        break;
      case LineKind::kBlank:
        // After movetext a blank line ends the game; before it, even inside a tag section,
        // it does nothing.
        step.ends_game = movetext_seen_;
        if (movetext_seen_) has_content_ = false;
        movetext_seen_ = false;
        break;
      case LineKind::kTag:
        // A tag line after movetext ends that game and begins the next; tag sections with
        // no movetext between them are one game.
        step.ends_game = movetext_seen_;
        step.starts_game = !has_content_ || movetext_seen_;
        movetext_seen_ = false;
        has_content_ = true;
        break;
      case LineKind::kMovetext:
        step.starts_game = !has_content_;
        movetext_seen_ = true;
        has_content_ = true;
        break;
    }
    return step;
  }

  PgnLineState state_;
  PgnLineScanner scanner_;
  bool first_line_;
  bool movetext_seen_ = false;
  bool has_content_ = false;
};

}  // namespace tavrik
