// Move-quality glyphs (!, ?!, +-, ...) as NAG numbers, and the suffixes PGN writers hang on
// SAN moves (glyphs, en-passant marks).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace tavrik {

// The NAG of a whole glyph text ("!" 1 ... "-+" 19, with their Unicode forms); none for
// any other text.
std::optional<uint8_t> nag_from_glyph(std::string_view text);

// Takes one glyph (of the last 3, 2 or 1 characters, tried in that order) off the end of a
// token; the move part before it is never empty. No glyph: the text and none.
std::pair<std::string_view, std::optional<uint8_t>> split_glyph_suffix(std::string_view text);

// The text less trailing ':' and one final "e.p.", "ep" or "e.p" (then ':' again).
std::string_view strip_en_passant_suffix(std::string_view text);

}  // namespace tavrik
