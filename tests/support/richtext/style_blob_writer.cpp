/*
 * Builds style blobs and object record data as byte vectors, little-endian for the most part,
 * while game_data writes its numbers high byte first. StyleBlobWriter gathers objects, styles,
 * runs, overrides and tail separately and bytes() joins them in a fixed order, so call order
 * matters only within one kind. RichDocument appends text and its runs together, which keeps their
 * lengths in step. The data functions at the end produce payloads to hand to object() or
 * add_object(). Lengths are narrowed to their field by a cast, so inputs have to fit it.
 */
#include "support/richtext/style_blob_writer.h"

#include <algorithm>
#include <stdexcept>

namespace tavrik::test {

namespace {

void le16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void le32(Bytes& out, uint32_t v) {
  le16(out, static_cast<uint16_t>(v));
  le16(out, static_cast<uint16_t>(v >> 16));
}

void be16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void be32(Bytes& out, uint32_t v) {
  be16(out, static_cast<uint16_t>(v >> 16));
  be16(out, static_cast<uint16_t>(v));
}

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

void append_chars(Bytes& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }

Bytes u16_bytes(uint16_t v) {
  Bytes b;
  le16(b, v);
  return b;
}

// The piece nibble of a FEN letter: 1 K, 2 Q, 3 N, 4 B, 5 R, 6 P; black adds 8.
uint8_t piece_nibble(char c) {
  const bool black = c >= 'a' && c <= 'z';
  const char upper = black ? static_cast<char>(c - 'a' + 'A') : c;
  uint8_t v = 0;
  switch (upper) {
    case 'K': v = 1; break;
    case 'Q': v = 2; break;
    case 'N': v = 3; break;
    case 'B': v = 4; break;
    case 'R': v = 5; break;
    case 'P': v = 6; break;
    case 'X': v = 7; break;  // the invalid piece code, for tests of damage
    default: throw std::invalid_argument("bad piece letter");
  }
  return static_cast<uint8_t>(v | (black ? 8 : 0));
}

}  // namespace

// The count includes the font, which goes first and without a key, unlike the properties after it.
// "Arial" with bold gives count 2, then 7 and 5, the five letters, then key 1, length 1 and the
// byte 1: 18 bytes in all. An entry in `extra` whose key is already set is written as a second
// property, not merged.
Bytes char_style_record(const StyleFields& st) {
  std::vector<std::pair<uint16_t, Bytes>> props;
  if (st.bold) props.push_back({1, {1}});
  if (st.italic) props.push_back({2, {1}});
  if (st.underline) props.push_back({3, {1}});
  if (st.size) {
    Bytes v;
    le32(v, *st.size);
    props.push_back({4, v});
  }
  if (st.alignment) props.push_back({5, u16_bytes(*st.alignment)});
  if (st.indent) props.push_back({6, u16_bytes(*st.indent)});
  if (st.colour_index) props.push_back({7, u16_bytes(*st.colour_index)});
  // Each component has its zero byte first, so 0x12 becomes 00 12, the reverse of what le16 would
  // write.
  if (st.rgb) props.push_back({9, {0, (*st.rgb)[0], 0, (*st.rgb)[1], 0, (*st.rgb)[2]}});
  for (const auto& p : st.extra) props.push_back(p);
  Bytes out;
  le32(out, static_cast<uint32_t>(props.size() + 1));
  le16(out, static_cast<uint16_t>(st.font.size() + 2));
  le16(out, static_cast<uint16_t>(st.font.size()));
  append_chars(out, st.font);
  for (const auto& [key, value] : props) {
    le16(out, key);
    le16(out, static_cast<uint16_t>(value.size()));
    append(out, value);
  }
  return out;
}

StyleBlobWriter& StyleBlobWriter::object(uint16_t type_code, uint16_t anchor, Bytes data) {
  objects_.push_back({{type_code, anchor}, std::move(data)});
  return *this;
}

StyleBlobWriter& StyleBlobWriter::style(uint16_t id, const StyleFields& style) {
  return raw_style(id, char_style_record(style));
}

StyleBlobWriter& StyleBlobWriter::raw_style(uint16_t id, Bytes record) {
  styles_.push_back({id, std::move(record)});
  return *this;
}

StyleBlobWriter& StyleBlobWriter::run(uint64_t length, uint16_t style_id, uint16_t override) {
  // The body runs at least once, so a length of 0 still yields an entry. A length of 70000 yields
  // two, 65535 and 4465, with the same style and override.
  do {
    const auto part = static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length);
    le16(runs_, part);
    le16(runs_, style_id);
    le16(runs_, override);
    length -= part;
  } while (length > 0);
  return *this;
}

StyleBlobWriter& StyleBlobWriter::override_style(const StyleFields& style) {
  return raw_override(char_style_record(style));
}

StyleBlobWriter& StyleBlobWriter::raw_override(Bytes record) {
  overrides_.push_back(std::move(record));
  return *this;
}

StyleBlobWriter& StyleBlobWriter::tail(Bytes bytes) {
  append(tail_, bytes);
  return *this;
}

Bytes StyleBlobWriter::bytes() const {
  Bytes out = {0, 0};
  le16(out, static_cast<uint16_t>(objects_.size()));
  out.push_back(0);
  out.push_back(0);
  for (const auto& [head, data] : objects_) {
    le16(out, head.first);
    le16(out, head.second);
    le16(out, static_cast<uint16_t>(data.size()));
    append(out, data);
  }
  le16(out, static_cast<uint16_t>(styles_.size()));
  for (const auto& [id, record] : styles_) {
    le16(out, id);
    append(out, record);
  }
  append(out, runs_);
  // Runs and overrides carry no count of their own; 0xFFFF marks where the overrides start and is
  // left out when there are none.
  if (!overrides_.empty()) {
    le16(out, 0xFFFF);
    for (const Bytes& record : overrides_) append(out, record);
  }
  append(out, tail_);
  return out;
}

RichDocument& RichDocument::add(std::string_view chars, uint16_t style_id, uint16_t override) {
  append_chars(text, chars);
  // Without this check, empty text would add a zero-length run, since run() writes one even for 0.
  if (!chars.empty()) blob.run(chars.size(), style_id, override);
  return *this;
}

RichDocument& RichDocument::add_object(uint16_t style_id, std::vector<std::pair<uint16_t, Bytes>> records) {
  // Taken before add() appends the placeholder, so it is the placeholder's position counted from
  // 1: after 5 bytes of text the anchor is 6. All the records share it.
  const auto anchor = static_cast<uint16_t>(text.size() + 1);
  for (auto& [type, data] : records) blob.object(type, anchor, std::move(data));
  return add("\x04", style_id);
}

RichDocument& RichDocument::paragraph_end(uint16_t style_id) { return add("\r", style_id); }

Bytes u16_string(std::string_view latin1) {
  Bytes out;
  le16(out, static_cast<uint16_t>(latin1.size()));
  append_chars(out, latin1);
  return out;
}

Bytes u8_string(std::string_view latin1) {
  // Two bytes more than the text: the length in front and a zero left at the end, so "abc" becomes
  // 03 61 62 63 00.
  Bytes out(latin1.size() + 2, 0);
  out[0] = static_cast<uint8_t>(latin1.size());
  std::copy(latin1.begin(), latin1.end(), out.begin() + 1);
  return out;
}

Bytes diagram_data(const DiagramFields& fields) {
  Bytes board(32, 0);
  int rank = 7, file = 0;  // the placement starts at a8
  for (const char c : fields.placement) {
    if (c == '/') {
      --rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
    } else {
      // Anything that is not a slash, a digit from 1 to 8 or a known piece letter throws here.
      const uint8_t v = piece_nibble(c);
      // Four bytes per file, two ranks per byte, the even rank (counted from 0) in the high
      // nibble. The rook on a8 (file 0, rank 7) sets the low nibble of byte 3 to 13; the king on
      // e1 (file 4, rank 0) sets the high nibble of byte 16 to 1. The index is unchecked, so the
      // placement must stay within eight files and ranks.
      uint8_t& b = board[static_cast<size_t>(file * 4 + rank / 2)];
      b = static_cast<uint8_t>(rank % 2 == 0 ? (b & 0x0F) | v << 4 : (b & 0xF0) | v);
      ++file;
    }
  }
  Bytes out;
  le16(out, fields.board_length);
  append(out, board);
  // The board is padded or cut to match the length already written: 40 adds 8 zeros, 20 leaves 22
  // bytes including the length field.
  if (fields.board_length > 32) out.resize(out.size() + fields.board_length - 32, 0);
  if (fields.board_length < 32) out.resize(2 + fields.board_length);
  if (!fields.size) return out;
  le16(out, *fields.size);
  // Arrows come after the colours, so asking for arrows alone still writes all 64 colour bytes.
  if (!fields.write_colours && !fields.write_arrows) return out;
  le16(out, 0);
  out.insert(out.end(), fields.colours.begin(), fields.colours.end());
  if (!fields.write_arrows) return out;
  // An explicit arrow_count changes just the number written; the arrows that follow stay as given.
  le16(out, fields.arrow_count.value_or(static_cast<uint16_t>(fields.arrows.size())));
  for (const auto& a : fields.arrows) out.insert(out.end(), a.begin(), a.end());
  return out;
}

Bytes game_data(const GameFields& g) {
  // Bytes 2 and 3 are filled in last, once the size is known. With every field at its default the
  // data is 39 bytes long, so 37 is stored.
  Bytes out = {0, 0, 0, 0};
  be16(out, g.kind);
  out.push_back(0);
  // The 0x40 bit goes with the 28 setup bytes: both are written or neither.
  out.push_back(g.setup ? 0x40 : 0);
  if (g.setup) out.insert(out.end(), g.setup->begin(), g.setup->end());
  append(out, u8_string(g.white));
  append(out, u8_string(g.black));
  out.insert(out.end(), 4, 0);
  be16(out, g.eco);
  append(out, u8_string(g.event));
  append(out, u8_string(g.site));
  be32(out, g.packed_date);
  out.insert(out.end(), 8, 0);
  out.push_back(g.sub_round);
  out.push_back(g.round);
  out.push_back(g.result);
  be16(out, g.ply);
  append(out, g.moves);
  // The moves end at the stored value + 2.
  const uint16_t end = g.moves_end.value_or(static_cast<uint16_t>(out.size() - 2));
  out[2] = static_cast<uint8_t>(end >> 8);
  out[3] = static_cast<uint8_t>(end);
  return out;
}

Bytes label_data(std::string_view label, uint16_t skip) {
  Bytes out;
  le16(out, skip);
  out.insert(out.end(), skip, 0);
  append(out, u16_string(label));
  return out;
}

}  // namespace tavrik::test
