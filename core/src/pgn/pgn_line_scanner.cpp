/*
 * Runs two byte-by-byte state machines over a line: one tests for a strict tag pair, the other
 * follows comments and remembers the last token outside them. Calls go begin, then feed for each
 * piece in order, then finish, which weighs both results against the start state. All progress
 * sits in the members, so where the pieces are cut makes no difference.
 */
#include "pgn/pgn_line_scanner.h"

#include <cstring>

namespace tavrik {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_name_char(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_'; }
bool is_scan_blank(char c) { return c == '\t' || c == '\r' || c == ' '; }
bool is_trailing_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

}  // namespace

void PgnLineScanner::begin(const PgnLineState& state) {
  *this = PgnLineScanner();
  start_ = state;
  in_comment_ = state.in_comment;
}

void PgnLineScanner::feed(std::string_view piece) {
  if (piece.empty()) return;
  // Must run before size_ grows; empty pieces have already returned, so piece[0] exists.
  if (size_ == 0) first_ = piece[0];
  size_ += piece.size();
  if (only_blanks_) {
    for (char c : piece) {
      if (c != ' ' && c != '\t') {
        only_blanks_ = false;
        break;
      }
    }
  }
  // Inside an open comment a leading '[' proves little, so the full pair is checked; elsewhere
  // finish goes by the first byte alone.
  if (start_.in_comment) {
    using enum TagStep;
    for (char c : piece) {
      if (tag_ == kNo) break;
      switch (tag_) {
        case kOpen: tag_ = c == '[' ? kNameFirst : kNo; break;
        case kNameFirst: tag_ = is_ascii_letter(c) ? kName : kNo; break;
        case kName: tag_ = is_name_char(c) ? kName : (c == ' ' || c == '\t') ? kGap : kNo; break;
        case kGap: tag_ = (c == ' ' || c == '\t') ? kGap : c == '"' ? kValue : kNo; break;
        // kEscaped swallows one byte, so the quote in \" does not end the value.
        case kValue: tag_ = c == '\\' ? kEscaped : c == '"' ? kQuoted : kValue; break;
        case kEscaped: tag_ = kValue; break;
        case kQuoted: tag_ = c == ']' ? kClosed : kNo; break;
        case kClosed: tag_ = is_trailing_blank(c) ? kClosed : kNo; break;
        case kNo: break;
      }
    }
  }
  scan_movetext(piece);
}

void PgnLineScanner::scan_movetext(std::string_view piece) {
  for (char c : piece) {
    if (after_semicolon_) return;
    if (in_comment_) {
      if (c == '}') in_comment_ = false;
      continue;
    }
    if (is_scan_blank(c) || c == ';' || c == '{') {
      // The token's bytes and length stay, so in "1-0 {a}" the result is still the last token when
      // the line ends.
      in_token_ = false;
      if (c == ';') after_semicolon_ = true;
      if (c == '{') in_comment_ = true;
      continue;
    }
    if (!in_token_) {
      in_token_ = true;
      token_len_ = 0;
    }
    if (token_len_ < sizeof token_) token_[token_len_] = c;
    ++token_len_;
  }
}

LineKind PgnLineScanner::finish(PgnLineState& state) const {
  state = start_;
  if (start_.in_comment && tag_ == TagStep::kClosed) {
    state.in_comment = false;
    state.in_movetext = false;
    state.open_comment_len = 0;
    return LineKind::kTag;
  }
  if (!start_.in_comment) {
    if (only_blanks_) return state.in_movetext ? LineKind::kMovetext : LineKind::kBlank;
    if (first_ == '%') return LineKind::kEscape;
    if (first_ == '[') {
      state.in_movetext = false;
      return LineKind::kTag;
    }
  }
  // As scan_movetext_line does for the whole line.
  if (in_comment_) {
    // `state` still holds the comment flag and length from the line's start, which this call
    // needs: 100 bytes open before and a 50-byte line give 100 + 50 + 1 = 151.
    end_line_in_comment(state, size_);
    return LineKind::kMovetext;
  }
  state.in_comment = false;
  state.open_comment_len = 0;
  const std::string_view token(token_, token_len_ < sizeof token_ ? token_len_ : sizeof token_);
  const bool result = token_len_ <= 7 && (token == "*" || token == "1-0" || token == "0-1" || token == "1/2-1/2");
  state.in_movetext = token_len_ == 0 || !result;
  return LineKind::kMovetext;
}

}  // namespace tavrik
