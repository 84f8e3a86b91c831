// Where PGN games begin and end, decided in this one place. Fed an input's lines in order,
// it removes a byte-order mark from the first line, classifies every line and says whether
// the line ends the game read so far and whether a game begins at it. The game reader, the
// book's chunk cutter and its workers, and the game counter all split games with it.
#pragma once

#include <algorithm>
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

// Where bytes cut in the middle of an input can be split without reading what came
// before: the start of the first line at or after `from` (any offset) at which a game
// begins whatever the earlier lines were; npos when none is found. `text` holds whole
// lines. After a strict tag-pair line the line state and the splitter's state are the same
// whatever came before (a comment still open ends there), so the search finds such a line
// and splits on from it to the next game start. The line itself may begin a game or go on
// with a tag section: that depends on earlier lines, so it is never the answer.
inline size_t find_sure_game_start(std::string_view text, size_t from) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = next_line_start(begin, begin + std::min(from, text.size()), end);
  // Line by line: a search for the next CR over all of text would cost more than the
  // few lines looked at here.
  PgnGameSplitter splitter(false);
  bool sure = false;  // a strict tag-pair line has been read
  while (p < end) {
    const LineBreak br = find_line_break(p, end, true);
    const char* const next = br.next != nullptr ? br.next : end;
    std::string_view line(p, static_cast<size_t>((br.next != nullptr ? br.line_end : end) - p));
    if (!sure) {
      sure = *p == '[' && is_strict_tag_pair(line);
      if (sure) (void)splitter.line(line);
    } else if (splitter.line(line).starts_game) {
      return static_cast<size_t>(p - begin);
    }
    p = next;
  }
  return std::string_view::npos;
}

}  // namespace tavrik
