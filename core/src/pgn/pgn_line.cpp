#include "pgn/pgn_line.h"

#include <cstring>

#include "pgn/find_byte.h"

namespace tavrik {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_name_char(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_'; }

bool is_result_token(std::string_view t) {
  return t == "*" || t == "1-0" || t == "0-1" || t == "1/2-1/2";
}

bool only_blanks(std::string_view line) {
  for (char c : line)
    if (c != ' ' && c != '\t') return false;
  return true;
}

}  // namespace

bool is_strict_tag_pair(std::string_view line) {
  while (!line.empty()) {
    const char c = line.back();
    if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ') break;
    line.remove_suffix(1);
  }
  const size_t n = line.size();
  if (n <= 2 || line[0] != '[' || line[n - 1] != ']') return false;
  const size_t close_bracket = n - 1;
  if (!is_ascii_letter(line[1])) return false;
  size_t i = 2;
  while (i < close_bracket && is_name_char(line[i])) ++i;
  if (i == close_bracket) return false;
  if (line[i] != ' ' && line[i] != '\t') return false;
  while (i < close_bracket && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i == close_bracket || line[i] != '"') return false;
  const size_t open_quote = i;
  const size_t close_quote = close_bracket - 1;
  if (line[close_quote] != '"' || close_quote == open_quote) return false;
  for (i = open_quote + 1; i < close_quote; ++i) {
    if (line[i] == '\\') {
      if (i + 1 == close_quote) return false;  // would escape the closing quote
      ++i;
    } else if (line[i] == '"') {
      return false;
    }
  }
  return true;
}

namespace {

bool is_scan_blank(char c) { return c == '\t' || c == '\r' || c == ' '; }

}  // namespace

void scan_movetext_line(PgnLineState& state, std::string_view line) {
  const bool was_open = state.in_comment;
  const char* p = line.data();
  const char* const end = p + line.size();
  // The last token outside comments (separators: TAB, CR, space, ';', '{'); a token still
  // open at the end of the line counts. Only a segment's end can hold it, so segments
  // between comments are found with memchr and looked at from their end.
  std::string_view last;
  bool has_last = false;
  const char* semi = nullptr;  // the first ';' at or after p, outside comments; end: none
  bool semi_known = false;
  while (p < end) {
    if (state.in_comment) {
      const char* close = find_byte(p, end, '}');
      if (close == nullptr) break;
      p = close + 1;
      state.in_comment = false;
      if (semi_known && semi < p) semi_known = false;  // that ';' was inside the comment
      continue;
    }
    if (!semi_known) {
      const void* s = std::memchr(p, ';', static_cast<size_t>(end - p));
      semi = s != nullptr ? static_cast<const char*>(s) : end;
      semi_known = true;
    }
    const char* brace = find_byte(p, semi, '{');
    const char* seg_end = brace != nullptr ? brace : semi;
    const char* q = seg_end;
    while (q > p && is_scan_blank(q[-1])) --q;
    if (q > p) {
      const char* b = q;
      while (b > p && !is_scan_blank(b[-1])) --b;
      last = std::string_view(b, static_cast<size_t>(q - b));
      has_last = true;
    }
    if (brace == nullptr) break;  // at ';' or the end of the line
    state.in_comment = true;
    p = seg_end + 1;
  }

  if (state.in_comment) {
    state.in_movetext = true;
    state.open_comment_len =
        was_open ? state.open_comment_len + line.size() + 1 : static_cast<uint64_t>(line.size());
    if (state.open_comment_len > kMaxOpenCommentLen) {
      state.in_comment = false;
      state.open_comment_len = 0;
    }
    return;
  }
  state.open_comment_len = 0;
  state.in_movetext = !has_last || !is_result_token(last);
}

LineKind classify_pgn_line(PgnLineState& state, std::string_view line) {
  if (state.in_comment) {
    if (is_strict_tag_pair(line)) {
      state.in_comment = false;
      state.in_movetext = false;
      state.open_comment_len = 0;
      return LineKind::kTag;
    }
    scan_movetext_line(state, line);
    return LineKind::kMovetext;
  }
  // A line of blanks counts as empty: it must not start a game of its own.
  if (only_blanks(line)) return state.in_movetext ? LineKind::kMovetext : LineKind::kBlank;
  if (line[0] == '%') return LineKind::kEscape;
  if (line[0] == '[') {
    state.in_movetext = false;
    return LineKind::kTag;
  }
  scan_movetext_line(state, line);
  return LineKind::kMovetext;
}

}  // namespace tavrik
