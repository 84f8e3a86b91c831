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

namespace {

// The last token of the text segment [p, end) (no '{' or ';' in it), or an empty view when
// it holds only blanks.
std::string_view last_token(const char* p, const char* end) {
  const char* q = end;
  while (q > p && is_scan_blank(q[-1])) --q;
  const char* b = q;
  while (b > p && !is_scan_blank(b[-1])) --b;
  return std::string_view(b, static_cast<size_t>(q - b));
}

// The last token outside comments of a whole line, byte by byte; for the rare line whose
// last segment is blank ("1-0 {a} {b}").
std::string_view last_token_slow(std::string_view line, bool in_comment) {
  std::string_view last;
  const char* cur = nullptr;
  for (const char* p = line.data(); p < line.data() + line.size(); ++p) {
    const char c = *p;
    if (in_comment) {
      if (c == '}') in_comment = false;
    } else if (is_scan_blank(c) || c == ';' || c == '{') {
      if (cur != nullptr) last = std::string_view(cur, static_cast<size_t>(p - cur));
      cur = nullptr;
      if (c == ';') return last;
      if (c == '{') in_comment = true;
    } else if (cur == nullptr) {
      cur = p;
    }
  }
  if (cur != nullptr) last = std::string_view(cur, static_cast<size_t>(line.data() + line.size() - cur));
  return last;
}

}  // namespace

namespace {

// The comment state at the end of a line and the line's last token, read from its end:
// only a line without ';' (which would end the scan early) whose last token is set off by
// a blank. False when the line needs the scan from the front.
bool scan_line_from_end(PgnLineState& state, std::string_view line) {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  if (std::memchr(begin, ';', line.size()) != nullptr) return false;
  // After the last '}' no comment is open: it closed one, or it was a token byte outside
  // comments. After the last '{' one is: it opened one, or it lay inside one.
  const char* close = find_last_byte(begin, end, '}');
  const char* const after_close = close != nullptr ? close + 1 : begin;
  const char* open = find_last_byte(after_close, end, '{');
  const bool open_at_end = open != nullptr || (close == nullptr && state.in_comment);
  if (!open_at_end) {
    const std::string_view last = last_token(after_close, end);
    // A token glued to the '}' may hold it, and a blank tail leaves the last token before
    // it: both need the scan from the front.
    if (close != nullptr && (last.empty() || last.data() == after_close)) return false;
    state.in_comment = false;
    state.open_comment_len = 0;
    state.in_movetext = last.empty() || !is_result_token(last);
    return true;
  }
  end_line_in_comment(state, line.size());
  return true;
}

}  // namespace

void end_line_in_comment(PgnLineState& state, uint64_t line_len) {
  state.open_comment_len = state.in_comment ? state.open_comment_len + line_len + 1 : line_len;
  state.in_comment = true;
  state.in_movetext = true;
  if (state.open_comment_len > kMaxOpenCommentLen) {
    state.in_comment = false;
    state.open_comment_len = 0;
  }
}

void scan_movetext_line(PgnLineState& state, std::string_view line) {
  if (scan_line_from_end(state, line)) return;
  const bool was_open = state.in_comment;
  const char* p = line.data();
  const char* const end = p + line.size();
  // Only the last token outside comments matters (separators: TAB, CR, space, ';', '{'; a
  // token still open at the end of the line counts). Segments between comments are found
  // with a byte search and only the last one is looked into, unless it is all blank.
  const char* semi = nullptr;  // the first ';' at or after p outside comments, or end
  bool semi_known = false;
  const char* seg_begin = nullptr;  // the last segment outside comments
  const char* seg_end = nullptr;
  bool earlier_segments = false;  // one of them may hold the last token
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
    earlier_segments = seg_begin != nullptr;
    seg_begin = p;
    seg_end = brace != nullptr ? brace : semi;
    if (brace == nullptr) break;  // at ';' or the end of the line
    state.in_comment = true;
    p = brace + 1;
  }

  if (state.in_comment) {
    state.in_comment = was_open;
    end_line_in_comment(state, line.size());
    return;
  }
  state.open_comment_len = 0;
  std::string_view last;
  if (seg_begin != nullptr) last = last_token(seg_begin, seg_end);
  if (last.empty() && earlier_segments) last = last_token_slow(line, was_open);
  state.in_movetext = last.empty() || !is_result_token(last);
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
