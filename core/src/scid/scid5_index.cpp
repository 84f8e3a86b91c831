/*
 * Unpacks fixed-size little-endian entries, some of whose fields share bytes, into the common
 * entry form.
 */
#include "scid/scid5_index.h"

#include "base/byte_reader.h"

namespace tavrik {

using namespace bytes;

ScidIndexEntry decode_si5_entry(const uint8_t* p) {
  ScidIndexEntry e;
  e.white = le32(p) & 0x0FFFFFFFu;
  e.black = le32(p + 4) & 0x0FFFFFFFu;
  e.event = le32(p + 8) & 0x0FFFFFFFu;
  e.site = le32(p + 12);
  e.round = le32(p + 16) & 0x7FFFFFFFu;
  // Byte 22 is split: its low nibble tops the 20-bit date and its high nibble starts the 12-bit
  // rating. With bytes 0x51 and 0xAF the rating is 0xAF5, or 2805.
  e.date = le16(p + 20) | (uint32_t{p[22]} & 0x0Fu) << 16;
  e.white_elo = static_cast<uint16_t>(p[22] >> 4 | uint32_t{p[23]} << 4);
  e.event_date = le16(p + 24) | (uint32_t{p[26]} & 0x0Fu) << 16;
  e.black_elo = static_cast<uint16_t>(p[26] >> 4 | uint32_t{p[27]} << 4);
  e.game_offset = uint64_t{le32(p + 36)} | uint64_t{p[32]} << 32 | uint64_t{p[33] & 0x7Fu} << 40;
  // The length's lowest bit is the top bit of byte 33, which the offset masks out: bytes 0x80, 3,
  // 0 give 1 + 6 = 7.
  e.game_length = (uint32_t{p[33]} >> 7) | uint32_t{p[34]} << 1 | uint32_t{p[35]} << 9;
  e.eco = static_cast<uint16_t>(le16(p + 44));
  e.result = p[46] & 0x03u;
  return e;
}

uint64_t si5_entry_count(uint64_t index_length) { return index_length / kSi5EntryBytes; }

std::vector<ScidIndexEntry> read_si5(std::span<const uint8_t> file) {
  std::vector<ScidIndexEntry> entries;
  const uint64_t count = si5_entry_count(file.size());
  entries.reserve(count);
  for (uint64_t i = 0; i < count; ++i) entries.push_back(decode_si5_entry(file.data() + i * kSi5EntryBytes));
  return entries;
}

}  // namespace tavrik
