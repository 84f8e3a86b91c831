#include "pgn/pgn_line.h"

#include <cstring>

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

void scan_movetext_line(PgnLineState& state, std::string_view line) {
  const bool was_open = state.in_comment;
  const char* p = line.data();
  const char* const end = p + line.size();
  // The last token outside comments; a token still open at the end of the line counts.
  const char* tok_begin = nullptr;
  const char* tok_end = nullptr;
  const char* cur = nullptr;  // start of the token being read
  while (p < end) {
    if (state.in_comment) {
      const void* close = std::memchr(p, '}', static_cast<size_t>(end - p));
      if (close == nullptr) {
        p = end;
        break;
      }
      p = static_cast<const char*>(close) + 1;
      state.in_comment = false;
      continue;
    }
    const char c = *p;
    if (c == '\t' || c == '\r' || c == ' ' || c == ';' || c == '{') {
      if (cur != nullptr) {
        tok_begin = cur;
        tok_end = p;
        cur = nullptr;
      }
      if (c == ';') break;
      if (c == '{') state.in_comment = true;
    } else if (cur == nullptr) {
      cur = p;
    }
    ++p;
  }
  if (cur != nullptr) {
    tok_begin = cur;
    tok_end = p;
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
  state.in_movetext =
      tok_begin == nullptr ||
      !is_result_token(std::string_view(tok_begin, static_cast<size_t>(tok_end - tok_begin)));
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
