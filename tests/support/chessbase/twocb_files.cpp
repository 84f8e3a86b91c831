/*
 * Assembles 2CB index, name, annotation and text files as byte vectors for tests. The index and
 * name files are laid out directly, with fixed-size slots filled by position. Annotation items are
 * built separately as a type and a body, then joined by annotation_record, which frames them;
 * text_record uses the same frame. Sizes and counts are derived from the data passed in, while
 * filler fields hold fixed bytes.
 */
#include "support/chessbase/twocb_files.h"

namespace tavrik::test::twocb {

// The header fills slot 0, so the first record starts at record_size and the count stored at 16
// includes the header: three records give 4. record_size must be at least 192, because the date
// occupies bytes 188 to 191 of a record.
Bytes index_file(uint8_t revision, uint16_t record_size, const std::vector<IndexRecord>& records) {
  Bytes out(record_size, 0);
  out[4] = revision;
  set_le16(out, 10, record_size);
  set_le32(out, 16, static_cast<uint32_t>(records.size() + 1));
  for (const IndexRecord& r : records) {
    const size_t p = out.size();
    out.resize(p + record_size, 0);
    out[p] = r.kind;
    set_le64(out, p + 8, r.data_offset);
    set_le64(out, p + 16, r.annotations);
    set_le64(out, p + 24, r.white);
    set_le64(out, p + 32, r.black);
    set_le64(out, p + 40, r.tournament);
    set_le64(out, p + 48, r.annotator);
    set_le64(out, p + 56, r.source);
    set_le64(out, p + 64, r.white_team);
    set_le64(out, p + 72, r.black_team);
    out[p + 88] = r.result;
    out[p + 90] = r.round;
    out[p + 92] = r.subround;
    set_le16(out, p + 96, r.white_elo);
    set_le16(out, p + 112, r.black_elo);
    set_le16(out, p + 128, r.eco);
    set_le16(out, p + 130, r.medals);
    out[p + 138] = r.recorded_moves;
    set_le64(out, p + 152, r.game_id);
    set_le64(out, p + 160, r.modified);
    set_le32(out, p + 188, r.date);
  }
  return out;
}

Bytes lid_file(const std::vector<LidTable>& tables, uint32_t data_start) {
  // Two 4-byte fields, then five per table: two tables need 48 bytes, and a smaller data_start is
  // raised to that.
  const uint32_t header = static_cast<uint32_t>(8 + 20 * tables.size());
  if (data_start < header) data_start = header;
  Bytes out;
  put_be32(out, data_start);
  put_be32(out, static_cast<uint32_t>(tables.size()));
  size_t rows = 0;
  for (const LidTable& t : tables) {
    put_be32(out, t.record_size);
    put_be32(out, 0);
    put_be32(out, static_cast<uint32_t>(t.records.size()));
    put_be32(out, 0);
    put_be32(out, 0);
    if (t.records.size() > rows) rows = t.records.size();
  }
  out.resize(data_start, 0);
  // Row k holds record k of each table in turn, so the stride is the sum of the record sizes. With
  // sizes 10 and 6, record 3 of the second table lies at data_start + 3 * 16 + 10. A table that
  // has run out still fills its place with zeros, or later records would shift.
  for (size_t k = 0; k < rows; ++k) {
    for (const LidTable& t : tables) {
      Bytes rec = k < t.records.size() ? t.records[k] : Bytes{};
      rec.resize(t.record_size, 0);
      put_bytes(out, rec);
    }
  }
  return out;
}

namespace {
// The length counts the text bytes alone; no terminating zero follows.
void put_string(Bytes& out, std::string_view s) {
  put_le32(out, static_cast<uint32_t>(s.size()));
  put_text(out, s);
}
}  // namespace

Bytes lid_person(std::string_view last, std::string_view first) { return lid_two_strings(last, first); }

// The tail goes in as it is, without a length, right after the second string.
Bytes lid_two_strings(std::string_view a, std::string_view b, const Bytes& tail) {
  Bytes out;
  put_le32(out, 1);
  put_string(out, a);
  put_string(out, b);
  put_bytes(out, tail);
  return out;
}

Bytes lid_team(std::string_view name, uint8_t country) {
  Bytes out;
  put_le32(out, 1);
  put_string(out, name);
  put_le32(out, 0);
  put_u8(out, country);
  return out;
}

Bytes lid_titles(const std::vector<std::pair<uint32_t, std::string>>& titles) {
  Bytes out;
  put_le32(out, 1);
  put_le32(out, static_cast<uint32_t>(titles.size()));
  for (const auto& [language, text] : titles) {
    put_le32(out, language);
    put_string(out, text);
  }
  return out;
}

Bytes annotation_record(const std::vector<AnnotationGroup>& groups, bool terminate) {
  // The frame's length field leaves out two bytes, so with this prefix it counts exactly the
  // groups and the terminator: no groups and a terminator give 4.
  Bytes content(2, 0);  // bytes 24-25 of the frame are not read
  for (const AnnotationGroup& g : groups) {
    // The cast keeps the bit pattern, so move -1 is written as FF FF FF FF.
    put_le32(content, static_cast<uint32_t>(g.move));
    put_le32(content, static_cast<uint32_t>(g.items.size()));
    for (const AnnotationItemBytes& item : g.items) {
      put_le16(content, item.type);
      put_bytes(content, item.body);
    }
  }
  if (terminate) put_le32(content, 0x7FFFFFFF);
  return frame(content);
}

// The type alone tells text before the move from text after it; the body has the same layout for
// both.
AnnotationItemBytes text_item(bool before, uint16_t language, std::string_view text) {
  AnnotationItemBytes item{static_cast<uint16_t>(before ? 130 : 2), {}};
  put_le16(item.body, 0);
  put_le16(item.body, language);
  put_le32(item.body, static_cast<uint32_t>(text.size()));
  put_text(item.body, text);
  return item;
}

AnnotationItemBytes symbols_item(uint8_t a, uint8_t b, uint8_t c) { return {3, {a, b, c}}; }

AnnotationItemBytes length_item(uint16_t type, const Bytes& data) {
  AnnotationItemBytes item{type, {}};
  put_le32(item.body, static_cast<uint32_t>(data.size()));
  put_bytes(item.body, data);
  return item;
}

AnnotationItemBytes clock_item(bool white, uint32_t hundredths) {
  AnnotationItemBytes item{static_cast<uint16_t>(white ? 22 : 23), {}};
  put_le32(item.body, hundredths);
  return item;
}

// Negative values are stored in two's complement: -50 becomes 0xFFCE, written as CE FF.
AnnotationItemBytes eval_item(int16_t value, uint16_t kind, int16_t depth) {
  AnnotationItemBytes item{33, {}};
  put_le16(item.body, static_cast<uint16_t>(value));
  put_le16(item.body, kind);
  put_le16(item.body, static_cast<uint16_t>(depth));
  return item;
}

AnnotationItemBytes web_link_item(std::string_view url, std::string_view label) {
  AnnotationItemBytes item{28, {0}};
  put_le32(item.body, static_cast<uint32_t>(url.size()));
  put_text(item.body, url);
  put_le32(item.body, static_cast<uint32_t>(label.size()));
  put_text(item.body, label);
  return item;
}

// All three periods are written even when zero, at 11 bytes each; with the leading byte and the
// closing field the body is 38 bytes.
AnnotationItemBytes time_control_item(const PeriodBytes& a, const PeriodBytes& b, const PeriodBytes& c) {
  AnnotationItemBytes item{36, {0}};
  for (const PeriodBytes* p : {&a, &b, &c}) {
    put_le32(item.body, p->base);
    put_le32(item.body, p->increment);
    put_le16(item.body, p->moves);
    put_u8(item.body, 0);
  }
  put_le32(item.body, 0);
  return item;
}

namespace {
void put_type9_list(Bytes& out) {
  put_le16(out, 1);
  put_le16(out, 0);
  put_le32(out, 3);
  put_text(out, "abc");
}
}  // namespace

// Only variant 1 has the short blocks, a 4-byte field and one list; any other value gets one byte
// and two lists. At 11 bytes a list, the body is 87 bytes for variant 1 and 103 otherwise.
AnnotationItemBytes type9_item(uint32_t variant) {
  AnnotationItemBytes item{9, {0, 0}};
  put_le32(item.body, variant);
  item.body.resize(item.body.size() + 6, 0);
  for (int i = 0; i < 4; ++i) put_type9_list(item.body);
  put_u8(item.body, 2);
  for (int b = 0; b < 2; ++b) {
    if (variant == 1) {
      put_le32(item.body, 0);
      put_type9_list(item.body);
    } else {
      put_u8(item.body, 0);
      put_type9_list(item.body);
      put_type9_list(item.body);
    }
  }
  return item;
}

// The fields have no tags, so their order and the filler widths are the format; a changed width
// shifts everything after it. The length-byte strings also make later offsets depend on the text,
// so no field after them has a fixed position.
AnnotationItemBytes quotation_item(const QuotationBytes& q) {
  AnnotationItemBytes item{19, Bytes(10, 0)};
  Bytes& b = item.body;
  for (const std::string* s : {&q.white_last, &q.white_first, &q.black_last, &q.black_first, &q.site, &q.event}) {
    put_length_byte_string(b, *s);
  }
  put_le32(b, q.date);
  b.resize(b.size() + 8, 0);
  put_length_byte_string(b, "unused");
  put_length_byte_string(b, "");
  b.resize(b.size() + 10, 0);
  put_length_byte_string(b, "x");
  put_le16(b, q.white_elo);
  put_le16(b, q.black_elo);
  put_le16(b, q.eco);
  put_u8(b, q.result);
  b.resize(b.size() + 8, 0);
  put_u8(b, q.round);
  b.resize(b.size() + 13, 0);
  put_length_byte_string(b, "y");
  b.resize(b.size() + 5, 0);
  put_length_byte_string(b, "");
  b.resize(b.size() + 18, 0);
  put_le32(b, 2);
  put_text(b, "xx");
  b.resize(b.size() + 5, 0);
  put_le32(b, 1);
  put_text(b, "y");
  Bytes block(29, 1);
  // Byte 26 set to 0 goes together with the longer block: 75 more bytes of value 1 bring it from
  // 29 to 104. The two changes must stay paired.
  if (q.long_block) {
    block[26] = 0;
    block.resize(104, 1);
  }
  put_bytes(b, block);
  put_le32(b, static_cast<uint32_t>(q.moves.size()));
  // Each move takes five bytes, of which only the first two carry data; the count before the loop
  // is in moves, not bytes.
  for (const auto& [from, to] : q.moves) {
    put_u8(b, from);
    put_u8(b, to);
    put_u8(b, 0);
    put_u8(b, 0);
    put_u8(b, 0);
  }
  put_le32(b, 0);
  return item;
}

// "abc" becomes 4, 'a', 'b', 'c', 0, whereas an empty text is a single 0 with no closing byte. The
// text may have at most 254 bytes, since its size plus one must fit in the length byte.
void put_length_byte_string(Bytes& out, std::string_view text) {
  if (text.empty()) {
    put_u8(out, 0);
    return;
  }
  put_u8(out, static_cast<uint8_t>(text.size() + 1));
  put_text(out, text);
  put_u8(out, 0);
}

// The payload is built first because its size precedes it. One slot with 5 text bytes makes a
// payload of 17 and a content of 25, so the frame's length field reads 23.
Bytes text_record(const std::vector<TextSlotBytes>& slots) {
  Bytes payload;
  put_le32(payload, static_cast<uint32_t>(slots.size()));
  for (const TextSlotBytes& s : slots) {
    put_le32(payload, s.language);
    put_le32(payload, static_cast<uint32_t>(s.text.size()));
    put_text(payload, s.text);
  }
  Bytes content;
  put_le32(content, 0x51000);
  put_le32(content, static_cast<uint32_t>(payload.size()));
  put_bytes(content, payload);
  return frame(content);
}

}  // namespace tavrik::test::twocb
