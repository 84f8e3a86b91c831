// What one movetext token means: nothing (move numbers, results, unreadable bytes), a NAG
// glyph, a null move, or a SAN move with up to three glyphs hung on it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tavrik {

struct MovetextToken {
  enum class Kind : uint8_t { kNothing, kGlyph, kNullMove, kMove };
  Kind kind = Kind::kNothing;
  std::string_view san;          // kMove: the SAN text, never empty
  std::array<uint8_t, 3> nags{};  // kGlyph: nags[0]; kMove: the glyphs in token order
  uint8_t nag_count = 0;
};

// `token` is a run of bytes without separators, not starting with '$'.
MovetextToken read_movetext_token(std::string_view token);

// Whether a token ending in this byte may carry a glyph or an en-passant mark.
bool token_may_have_suffix(char last);

// The common case, decided without a call: a token known to be ASCII that starts like a
// SAN move (file letter, piece letter or 'O') and ends in no suffix is the move itself.
inline bool is_plain_san_ascii_token(std::string_view t) {
  switch (t[0]) {
    case 'a': case 'b': case 'c': case 'd': case 'e': case 'f': case 'g': case 'h':
    case 'N': case 'B': case 'R': case 'Q': case 'K': case 'O':
      break;
    default:
      return false;
  }
  switch (t.back()) {
    case '!': case '?': case '=': case '~': case '+': case '-': case ':': case 'p': case '.':
      return false;
    default:
      return true;
  }
}

}  // namespace tavrik
