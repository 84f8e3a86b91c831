/*
 * Classifies one PGN line and updates the state carried to the next, so lines must come in input
 * order. Lines that may hold moves go to scan_line_quick, which hops between braces and semicolons
 * and remembers just the last token outside comments. A result token there ends the movetext;
 * otherwise it stays open.
 */
#include "book/book_line_scan.h"

#include <cstring>

namespace tavrik {
namespace {

constexpr bool is_separator(char c) { return c == '\t' || c == '\r' || c == ' '; }

bool only_blanks(std::string_view line) {
  for (char c : line)
    if (c != ' ' && c != '\t') return false;
  return true;
}

bool is_result_token(std::string_view t) { return t == "*" || t == "1-0" || t == "0-1" || t == "1/2-1/2"; }

const char* find(const char* p, const char* end, char c) {
  return static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)));
}

void scan_line_quick(PgnLineState& state, std::string_view line) {
  const bool was_open = state.in_comment;
  const char* p = line.data();
  const char* const end = p + line.size();
  const char* tok_begin = nullptr;
  const char* tok_end = nullptr;
  const char* semi = find(p, end, ';');
  for (;;) {
    if (state.in_comment) {
      const char* close = find(p, end, '}');
      if (!close) break;
      p = close + 1;
      state.in_comment = false;
      continue;
    }
    // A stretch outside comments runs to the next '{' or ';' (or the line's end); only its
    // last token can matter.
    if (semi && semi < p) semi = find(p, end, ';');
    const char* brace = find(p, end, '{');
    const char* stop = end;
    if (brace) stop = brace;
    if (semi && semi < stop) stop = semi;
    const char* q = stop;
    while (q > p && is_separator(q[-1])) --q;
    // An empty stretch leaves the earlier token in place: in "1-0 {White wins}" nothing follows
    // the '}', and "1-0" still counts as the last token.
    if (q > p) {
      tok_end = q;
      while (q > p && !is_separator(q[-1])) --q;
      tok_begin = q;
    }
    if (stop == end || stop == semi) break;
    state.in_comment = true;
    p = brace + 1;
  }

  if (state.in_comment) {
    state.in_movetext = true;
    state.open_comment_len =
        was_open ? state.open_comment_len + line.size() + 1 : static_cast<uint64_t>(line.size());
    // Past the limit the comment is taken as closed, so an unclosed '{' cannot hide all later
    // lines.
    if (state.open_comment_len > kMaxOpenCommentLen) {
      state.in_comment = false;
      state.open_comment_len = 0;
    }
    return;
  }
  state.open_comment_len = 0;
  state.in_movetext =
      tok_begin == nullptr || !is_result_token(std::string_view(tok_begin, static_cast<size_t>(tok_end - tok_begin)));
}

}  // namespace

LineKind classify_pgn_line_quick(PgnLineState& state, std::string_view line) {
  if (state.in_comment) {
    // A strict tag pair ends even an open comment, so a '{' left open does not swallow the next
    // game's tags.
    if (is_strict_tag_pair(line)) {
      state.in_comment = false;
      state.in_movetext = false;
      state.open_comment_len = 0;
      return LineKind::kTag;
    }
    scan_line_quick(state, line);
    return LineKind::kMovetext;
  }
  // A blank line inside movetext belongs to it. Empty lines return here, which makes line[0] below
  // valid.
  if (only_blanks(line)) return state.in_movetext ? LineKind::kMovetext : LineKind::kBlank;
  if (line[0] == '%') return LineKind::kEscape;
  if (line[0] == '[') {
    state.in_movetext = false;
    return LineKind::kTag;
  }
  scan_line_quick(state, line);
  return LineKind::kMovetext;
}

}  // namespace tavrik
