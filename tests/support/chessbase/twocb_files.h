// Test-side writer of the 2CB files: index records (.2cbh), the name file (.2lid),
// annotation records (.2cba) and guiding-text records, as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/chessbase/twocb_bytes.h"

namespace tavrik::test::twocb {

// The fields of one index record the reader uses (offsets in the comments).
struct IndexRecord {
  uint8_t kind = 1;                  // 0: 1 game, 3 guiding text
  uint64_t data_offset = 0;          // 8
  uint64_t annotations = 0;          // 16: annotation offset (game) or tournament (text)
  uint64_t white = 0, black = 0;     // 24, 32
  uint64_t tournament = 0;           // 40: tournament (game) or title record (text)
  uint64_t annotator = 0;            // 48
  uint64_t source = 0;               // 56
  uint64_t white_team = 0, black_team = 0;  // 64, 72
  uint8_t result = 0, round = 0, subround = 0;  // 88, 90, 92
  uint16_t white_elo = 0, black_elo = 0;        // 96, 112
  uint16_t eco = 0, medals = 0;                 // 128, 130
  uint8_t recorded_moves = 0;                   // 138
  uint64_t game_id = 0, modified = 0;           // 152, 160
  uint32_t date = 0;                            // 188
};

// A whole .2cbh: the header record (revision, record size) and the records.
Bytes index_file(uint8_t revision, uint16_t record_size, const std::vector<IndexRecord>& records);

// One .2lid table: its record size and its records (each cut or padded to the size).
struct LidTable {
  uint32_t record_size = 0;
  std::vector<Bytes> records;
};
// A .2lid with the given tables, rows interleaved, data starting at `data_start` (at least
// the header's end).
Bytes lid_file(const std::vector<LidTable>& tables, uint32_t data_start = 0);
// Record contents of the name tables (marker 1).
Bytes lid_person(std::string_view last, std::string_view first);
Bytes lid_two_strings(std::string_view a, std::string_view b, const Bytes& tail = {});
Bytes lid_team(std::string_view name, uint8_t country);
Bytes lid_titles(const std::vector<std::pair<uint32_t, std::string>>& titles);

// One item of an annotation record: type and body (bytes after the type).
struct AnnotationItemBytes {
  uint16_t type = 0;
  Bytes body;
};
struct AnnotationGroup {
  int32_t move = -1;  // the items belong to key move + 1
  std::vector<AnnotationItemBytes> items;
};
// A framed .2cba record: the groups, then the terminator unless `terminate` is false.
Bytes annotation_record(const std::vector<AnnotationGroup>& groups, bool terminate = true);

// Item bodies.
AnnotationItemBytes text_item(bool before, uint16_t language, std::string_view text);
AnnotationItemBytes symbols_item(uint8_t a, uint8_t b, uint8_t c);
AnnotationItemBytes length_item(uint16_t type, const Bytes& data);  // u32 length, bytes (types 4, 5, 21)
AnnotationItemBytes clock_item(bool white, uint32_t hundredths);
AnnotationItemBytes eval_item(int16_t value, uint16_t kind, int16_t depth);

AnnotationItemBytes web_link_item(std::string_view url, std::string_view label);
struct PeriodBytes {
  uint32_t base = 0, increment = 0;  // hundredths of a second
  uint16_t moves = 0;
};
AnnotationItemBytes time_control_item(const PeriodBytes& a, const PeriodBytes& b, const PeriodBytes& c);
// Type 9 with variant v and one entry in each list and block.
AnnotationItemBytes type9_item(uint32_t variant);
// An embedded game (type 19).
struct QuotationBytes {
  std::string white_last, white_first, black_last, black_first, site, event;
  uint32_t date = 0;  // packed year << 9 | month << 5 | day
  uint16_t white_elo = 0, black_elo = 0, eco = 0;
  uint8_t result = 3, round = 0;
  std::vector<std::pair<uint8_t, uint8_t>> moves;  // (from byte, to byte)
  bool long_block = false;                         // byte 26 of the 29-byte block is 0
};
AnnotationItemBytes quotation_item(const QuotationBytes& q);

// A length-byte string: c = size + 1, the text, one byte more.
void put_length_byte_string(Bytes& out, std::string_view text);

// A guiding-text framed record: payload magic, P, slot count and the slots.
struct TextSlotBytes {
  uint32_t language = 0;
  std::string text;
};
Bytes text_record(const std::vector<TextSlotBytes>& slots);

}  // namespace tavrik::test::twocb
