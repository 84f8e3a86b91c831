// The style blob of a ChessBase rich text: the embedded object records, the character
// styles, the runs that give every character its style, and the override styles. Read
// here without interpretation; the document tree turns it into paragraphs and runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"

namespace tavrik::richtext {

// One decoded character style.
struct CharStyle {
  std::string font;  // UTF-8 (the name's bytes read as Latin-1)
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::optional<uint32_t> size;
  std::optional<std::array<uint8_t, 3>> rgb;  // red, green, blue
  uint16_t alignment = 0;                     // 1 right, 2 center
  uint16_t indent = 0;
  uint16_t colour_index = 0;  // into the 16-colour table

  bool operator==(const CharStyle&) const = default;
};

struct StyleRun {
  uint64_t start = 0;   // index of its first character
  uint16_t length = 0;  // characters
  uint16_t style_id = 0;
  uint16_t override = 0;  // 1-based index into the override styles; 0 none
};

struct RichObjectRecord {
  uint16_t type_code = 0;
  uint16_t anchor = 0;  // placeholder index + 1; 0: not placed
  std::vector<uint8_t> data;
};

struct StyleBlob {
  std::u32string text;
  std::vector<RichObjectRecord> objects;
  std::map<uint16_t, CharStyle> char_styles;
  std::vector<StyleRun> runs;
  std::vector<CharStyle> overrides;
};

// The blob read over `text`; fails with "style blob truncated", "no character styles",
// "bad style record", "run uses unknown style {id}" or "runs overshoot the text".
Result<StyleBlob> parse_style_blob(std::u32string text, std::span<const uint8_t> blob);

struct ParsedCharStyle {
  CharStyle style;
  size_t next = 0;
};

// One character-style record at `pos`.
Result<ParsedCharStyle> parse_char_style(std::span<const uint8_t> blob, size_t pos);

}  // namespace tavrik::richtext
