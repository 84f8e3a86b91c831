#include "pgn/movetext_token.h"

#include "pgn/glyphs.h"
#include "text/utf8.h"

namespace tavrik {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view t) {
  for (char c : t)
    if (!is_digit(c)) return false;
  return true;
}

bool is_null_move(std::string_view t) {
  switch (t[0]) {
    case '-': return t == "--";
    case 'Z': return t == "Z0";
    case 'p': return t == "pass";
    case 'n': return t == "null";
    case '@': return t == "@@@@";
    case '0': return t == "0000";
    default: return false;
  }
}

bool is_result(std::string_view t) {
  switch (t[0]) {
    case '*': return t.size() == 1;
    case '1': return t == "1-0" || t == "1/2-1/2";
    case '0': return t == "0-1";
    default: return false;
  }
}

// Bytes that may end a token that carries a glyph or an en-passant mark; a plain SAN move
// ends in a file digit, a piece letter or '+'/'#'.
}  // namespace

bool token_may_have_suffix(char last) {
  switch (last) {
    case '!': case '?': case '=': case '~': case '+': case '-': case ':': case 'p': case '.':
      return true;
    default:
      return static_cast<unsigned char>(last) >= 0x80;
  }
}

MovetextToken read_movetext_token(std::string_view t) {
  MovetextToken out;
  if (!is_valid_utf8(t) || is_result(t)) return out;
  // "0000" is a null move, not a move number.
  if (t == "0000") {
    out.kind = MovetextToken::Kind::kNullMove;
    return out;
  }

  // Move numbers: "12", "12.", "12...", "..." are dropped; "12.e4" and "...e5" lose the prefix.
  if (is_digit(t[0]) || t[0] == '.') {
    size_t i = 0;
    while (i < t.size() && is_digit(t[i])) ++i;
    if (i == t.size()) return out;
    if (t.back() == '.') {
      size_t j = t.size();
      while (j > 0 && t[j - 1] == '.') --j;
      if (all_digits(t.substr(0, j))) return out;
    }
    if (t[i] == '.') {
      while (i < t.size() && t[i] == '.') ++i;
      t.remove_prefix(i);
    }
  }

  if (const auto nag = nag_from_glyph(t)) {
    out.kind = MovetextToken::Kind::kGlyph;
    out.nags[0] = *nag;
    out.nag_count = 1;
    return out;
  }

  std::string_view san = t;
  if (token_may_have_suffix(san.back())) {
    // Glyphs come off the end, so they are found last-first; store them in token order.
    std::array<uint8_t, 3> found{};
    int n = 0;
    san = strip_en_passant_suffix(san);
    while (n < 3) {
      const auto [rest, nag] = split_glyph_suffix(san);
      if (!nag) break;
      found[n++] = *nag;
      san = strip_en_passant_suffix(rest);
    }
    for (int k = 0; k < n; ++k) out.nags[k] = found[n - 1 - k];
    out.nag_count = static_cast<uint8_t>(n);
  }
  if (san.empty()) return out;

  if (is_null_move(san)) {
    out.kind = MovetextToken::Kind::kNullMove;
  } else {
    out.kind = MovetextToken::Kind::kMove;
    out.san = san;
  }
  return out;
}

}  // namespace tavrik
