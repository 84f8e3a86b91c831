/*
 * Grows the index and the move file together in memory, and derives the extension from the saved
 * entries when asked. Each add writes one 46-byte index record whose default data offset is the
 * move file's size before the data is appended. The index opens with 46 zero bytes, so entry n,
 * counted from 1, stands at byte n * 46.
 */
#include "support/chessbase/classic_database_writer.h"

namespace tavrik::test {

namespace {

void put_be(uint8_t* p, uint64_t v, int width) {
  for (int k = width - 1; k >= 0; --k, v >>= 8) p[k] = static_cast<uint8_t>(v);
}

}  // namespace

std::vector<uint8_t> cbh_record_bytes(const CbhEntry& e, uint32_t cbg_offset) {
  std::vector<uint8_t> r(46, 0);
  r[0] = e.flags;
  put_be(&r[1], e.cbg_offset.value_or(cbg_offset), 4);
  put_be(&r[5], e.cba_offset, 4);
  put_be(&r[9], e.white, 3);
  put_be(&r[12], e.black, 3);
  put_be(&r[15], e.tournament, 3);
  put_be(&r[18], e.annotator, 3);
  put_be(&r[21], e.source, 3);
  put_be(&r[24], e.packed_date, 3);
  r[27] = e.result;
  r[29] = e.round;
  r[30] = e.subround;
  put_be(&r[31], e.white_elo, 2);
  put_be(&r[33], e.black_elo, 2);
  put_be(&r[35], e.eco, 2);
  put_be(&r[37], e.medals, 2);
  r[45] = e.recorded_moves;
  // Has to come last: bytes 7-9 overlap the low half of cba_offset (5-8) and the top byte of white
  // (9-11).
  if (e.text_tournament) put_be(&r[7], *e.text_tournament, 3);
  return r;
}

ClassicDatabaseWriter::ClassicDatabaseWriter() : cbh_(46, 0), cbg_(kCbgLead, 0) {}

void ClassicDatabaseWriter::add(const CbhEntry& entry, std::span<const uint8_t> data,
                                const CbjEntry& extension) {
  const std::vector<uint8_t> record = cbh_record_bytes(entry, static_cast<uint32_t>(cbg_.size()));
  cbh_.insert(cbh_.end(), record.begin(), record.end());
  cbg_.insert(cbg_.end(), data.begin(), data.end());
  extensions_.push_back(extension);
}

std::vector<uint8_t> ClassicDatabaseWriter::cbj(uint32_t record_size) const {
  std::vector<uint8_t> out(32 + extensions_.size() * record_size, 0);
  // Unlike the big-endian fields of the records, this size is little-endian: 120 gives 78 00 00
  // 00.
  for (int k = 0; k < 4; ++k) out[4 + k] = static_cast<uint8_t>(record_size >> (8 * k));
  for (size_t i = 0; i < extensions_.size(); ++i) {
    uint8_t* p = out.data() + 32 + i * record_size;
    const CbjEntry& e = extensions_[i];
    put_be(p, static_cast<uint32_t>(e.white_team), 4);
    put_be(p + 4, static_cast<uint32_t>(e.black_team), 4);
    // A field that would run past a short record is left out; the team numbers need at least 8
    // bytes.
    if (record_size >= 88) put_be(p + 80, e.game_id, 8);
    if (record_size >= 116) put_be(p + 108, e.updated, 8);
  }
  return out;
}

}  // namespace tavrik::test
