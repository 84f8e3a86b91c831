/*
 * Reads fixed-size big-endian records from the index by position, with cbh_game_count as the bound
 * that read_cbh_record relies on before it touches any byte.
 */
#include "chessbase/classic/cbh_record.h"

#include "base/byte_reader.h"

namespace tavrik::chessbase {

using bytes::be16;
using bytes::be24;
using bytes::be32;

uint64_t cbh_game_count(uint64_t index_length) {
  // Without this test an index shorter than one record would compute 0 - 1 and wrap. A partial
  // last record is not counted: 150 bytes give 150 / 46 - 1 = 2.
  if (index_length < 2 * kCbhRecordSize) return 0;
  return index_length / kCbhRecordSize - 1;
}

std::optional<uint32_t> unpack_cb_date(uint32_t packed) {
  const uint32_t year = packed >> 9;
  if (year < 1 || year > 9999) return std::nullopt;
  return year * 10000 + ((packed >> 5) & 15) * 100 + (packed & 31);
}

std::optional<CbhRecord> read_cbh_record(std::span<const uint8_t> cbh, uint64_t i) {
  if (i >= cbh_game_count(cbh.size())) return std::nullopt;
  const uint8_t* p = cbh.data() + (i + 1) * kCbhRecordSize;
  CbhRecord r;
  r.flags = p[0];
  r.cbg_offset = be32(p + 1);
  r.cba_offset = be32(p + 5);
  // These bytes overlap cba_offset and white; game_header picks this value only for a guiding
  // text.
  r.text_tournament = be24(p + 7);
  r.white = be24(p + 9);
  r.black = be24(p + 12);
  r.tournament = be24(p + 15);
  r.annotator = be24(p + 18);
  r.source = be24(p + 21);
  r.date = unpack_cb_date(be24(p + 24));
  r.result = p[27];
  r.round = p[29];
  r.subround = p[30];
  r.white_elo = static_cast<uint16_t>(be16(p + 31));
  r.black_elo = static_cast<uint16_t>(be16(p + 33));
  r.eco = static_cast<uint16_t>(be16(p + 35));
  r.medals = static_cast<uint16_t>(be16(p + 37));
  r.recorded_moves = p[45];
  return r;
}

}  // namespace tavrik::chessbase
