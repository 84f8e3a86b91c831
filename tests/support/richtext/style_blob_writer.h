// Writes ChessBase rich-text style blobs and the data of their object records for tests:
// character styles with any properties, runs, override styles and objects of every type.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrik::test {

using Bytes = std::vector<uint8_t>;

struct StyleFields {
  std::string font = "Arial";  // Latin-1 bytes
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::optional<uint32_t> size;
  std::optional<std::array<uint8_t, 3>> rgb;  // written as three u16 components
  std::optional<uint16_t> alignment;
  std::optional<uint16_t> indent;
  std::optional<uint16_t> colour_index;
  std::vector<std::pair<uint16_t, Bytes>> extra;  // further raw properties, in order

  StyleFields& set_font(std::string name) { font = std::move(name); return *this; }
  StyleFields& set_bold() { bold = true; return *this; }
  StyleFields& set_italic() { italic = true; return *this; }
  StyleFields& set_underline() { underline = true; return *this; }
  StyleFields& set_size(uint32_t v) { size = v; return *this; }
  StyleFields& set_rgb(uint8_t r, uint8_t g, uint8_t b) { rgb = std::array<uint8_t, 3>{r, g, b}; return *this; }
  StyleFields& set_alignment(uint16_t v) { alignment = v; return *this; }
  StyleFields& set_indent(uint16_t v) { indent = v; return *this; }
  StyleFields& set_colour(uint16_t index) { colour_index = index; return *this; }
  StyleFields& add(uint16_t key, Bytes value) { extra.emplace_back(key, std::move(value)); return *this; }
};

// One character-style record (property count, font-name property, the other properties).
Bytes char_style_record(const StyleFields& style);

class StyleBlobWriter {
 public:
  StyleBlobWriter& object(uint16_t type_code, uint16_t anchor, Bytes data);
  StyleBlobWriter& style(uint16_t id, const StyleFields& style);
  StyleBlobWriter& raw_style(uint16_t id, Bytes record);
  // Runs longer than 65535 characters are written as several entries.
  StyleBlobWriter& run(uint64_t length, uint16_t style_id, uint16_t override = 0);
  StyleBlobWriter& override_style(const StyleFields& style);
  StyleBlobWriter& raw_override(Bytes record);
  // Bytes written after everything else (a broken override, a stray remainder).
  StyleBlobWriter& tail(Bytes bytes);
  Bytes bytes() const;

 private:
  std::vector<std::pair<std::pair<uint16_t, uint16_t>, Bytes>> objects_;
  std::vector<std::pair<uint16_t, Bytes>> styles_;
  Bytes runs_;
  std::vector<Bytes> overrides_;
  Bytes tail_;
};

// A rich text under construction: its Windows-1252 text bytes and the runs over them.
struct RichDocument {
  Bytes text;
  StyleBlobWriter blob;
  // Appends `chars` (Latin-1/Windows-1252 bytes as given) in one run of `style_id`.
  RichDocument& add(std::string_view chars, uint16_t style_id, uint16_t override = 0);
  // Appends the object placeholder U+0004 and the object records for it.
  RichDocument& add_object(uint16_t style_id, std::vector<std::pair<uint16_t, Bytes>> records);
  RichDocument& paragraph_end(uint16_t style_id);  // U+000D
};

// Object record data.
Bytes u16_string(std::string_view latin1);
Bytes u8_string(std::string_view latin1);  // with its trailing unread byte

struct DiagramFields {
  std::string placement = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
  uint16_t board_length = 32;                // bytes after the first 32 are zero
  std::optional<uint16_t> size;              // absent: the data end after the board
  std::array<uint8_t, 64> colours{};         // colour code per file-major square
  bool write_colours = false;
  std::vector<std::array<uint8_t, 3>> arrows;  // colour code, from, to (file-major)
  std::optional<uint16_t> arrow_count;         // default: arrows.size()
  bool write_arrows = false;
};
Bytes diagram_data(const DiagramFields& fields);

struct GameFields {
  uint16_t kind = 0;  // 2: a quoted game with moves
  std::optional<std::array<uint8_t, 28>> setup;
  std::string white, black, event, site;
  uint16_t eco = 0;
  uint32_t packed_date = 0;  // year * 512 + month * 32 + day
  uint8_t sub_round = 0, round = 0, result = 0;
  uint16_t ply = 0;
  Bytes moves;
  std::optional<uint16_t> moves_end;  // default: the end of the moves
};
Bytes game_data(const GameFields& fields);

// A type 26 label record's data: the text sits `skip` bytes after the two-byte offset field.
Bytes label_data(std::string_view label, uint16_t skip = 0);

}  // namespace tavrik::test
