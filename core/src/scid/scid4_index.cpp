/*
 * Unpacks fixed-size big-endian entries, in which several fields borrow their high bits from
 * shared bytes, into the common entry form.
 */
#include "scid/scid4_index.h"

#include "base/byte_reader.h"

namespace tavrik {

using namespace bytes;

ScidIndexEntry decode_si4_entry(const uint8_t* p) {
  ScidIndexEntry e;
  e.game_offset = be32(p);
  // The top bit of byte 6 is bit 16 of the length: 0x0010 with that bit set gives 65552.
  e.game_length = be16(p + 4) | (uint32_t{p[6]} >> 7) << 16;
  e.white = be16(p + 10) | (uint32_t{p[9]} >> 4) << 16;
  e.black = be16(p + 12) | (uint32_t{p[9]} & 0x0Fu) << 16;
  e.event = be16(p + 15) | (uint32_t{p[14]} >> 5) << 16;
  e.site = be16(p + 17) | ((uint32_t{p[14]} >> 2) & 0x07u) << 16;
  e.round = be16(p + 19) | (uint32_t{p[14]} & 0x03u) << 16;
  // The high nibble holds the result; bytes from 64 up would give 4 or more and become 0.
  e.result = p[21] < 64 ? static_cast<uint8_t>(p[21] >> 4) : 0;
  e.eco = static_cast<uint16_t>(be16(p + 23));
  const uint32_t dates = be32(p + 25);
  e.event_date = dates >> 20;
  e.date = dates & 0xFFFFFu;
  e.white_elo = static_cast<uint16_t>((p[29] & 0x0Fu) << 8 | p[30]);
  e.black_elo = static_cast<uint16_t>((p[31] & 0x0Fu) << 8 | p[32]);
  return e;
}

uint64_t si4_entry_count(uint64_t index_length) {
  // The length test keeps the unsigned subtraction from wrapping on a short file.
  return index_length < kSi4HeaderBytes ? 0 : (index_length - kSi4HeaderBytes) / kSi4EntryBytes;
}

std::vector<ScidIndexEntry> read_si4(std::span<const uint8_t> file) {
  std::vector<ScidIndexEntry> entries;
  const uint64_t count = si4_entry_count(file.size());
  entries.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    entries.push_back(decode_si4_entry(file.data() + kSi4HeaderBytes + i * kSi4EntryBytes));
  }
  return entries;
}

}  // namespace tavrik
