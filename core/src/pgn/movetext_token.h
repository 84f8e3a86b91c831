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

}  // namespace tavrik
