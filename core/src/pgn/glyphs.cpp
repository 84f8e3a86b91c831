#include "pgn/glyphs.h"

namespace tavrik {

namespace {

struct Glyph {
  std::string_view text;
  uint8_t nag;
};

constexpr Glyph kGlyphs[] = {
    {"!", 1},       {"?", 2},         {"!!", 3},       {"??", 4},
    {"!?", 5},      {"?!", 6},        {"=", 11},       {"~", 13},
    {"\u221E", 13}, {"\u2A72", 14},   {"+/=", 14},     {"\u2A71", 15},
    {"=/+", 15},    {"\u00B1", 16},   {"+/-", 16},     {"\u2213", 17},
    {"-/+", 17},    {"+-", 18},       {"-+", 19},
};

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset where the last `chars` characters of text begin, or npos when the text has
// fewer characters.
size_t start_of_last_chars(std::string_view text, int chars) {
  size_t i = text.size();
  for (int k = 0; k < chars; ++k) {
    if (i == 0) return std::string_view::npos;
    --i;
    while (i > 0 && is_continuation(text[i])) --i;
  }
  return i;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void strip_colons(std::string_view& text) {
  while (!text.empty() && text.back() == ':') text.remove_suffix(1);
}

}  // namespace

std::optional<uint8_t> nag_from_glyph(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  // Every glyph begins with one of these bytes (0xC2, 0xE2: the lead bytes of the Unicode ones).
  switch (static_cast<unsigned char>(text[0])) {
    case '!': case '?': case '=': case '~': case '+': case '-': case 0xC2: case 0xE2:
      break;
    default:
      return std::nullopt;
  }
  for (const Glyph& g : kGlyphs)
    if (g.text == text) return g.nag;
  return std::nullopt;
}

std::pair<std::string_view, std::optional<uint8_t>> split_glyph_suffix(std::string_view text) {
  for (int chars = 3; chars >= 1; --chars) {
    const size_t at = start_of_last_chars(text, chars);
    if (at == std::string_view::npos || at == 0) continue;  // the move part must not be empty
    if (const auto nag = nag_from_glyph(text.substr(at))) return {text.substr(0, at), nag};
  }
  return {text, std::nullopt};
}

std::string_view strip_en_passant_suffix(std::string_view text) {
  strip_colons(text);
  if (text.size() > 4 && ends_with(text, "e.p.")) {
    text.remove_suffix(4);
  } else if (text.size() > 2 && ends_with(text, "ep")) {
    text.remove_suffix(2);
  } else if (text.size() > 3 && ends_with(text, "e.p")) {
    text.remove_suffix(3);
  }
  strip_colons(text);
  return text;
}

}  // namespace tavrik
