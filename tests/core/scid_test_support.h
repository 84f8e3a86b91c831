// Byte builders for SCID files in tests: index entries of both versions, name bases of
// both versions and game records, so that each case states exactly the bytes it means.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "scid/scid_index_entry.h"

namespace tavrik::test {

using Bytes = std::vector<uint8_t>;

inline void put_be(Bytes& out, uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
inline void put_le(Bytes& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
inline void put_text(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
inline void put(Bytes& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
}

inline uint32_t packed_date(uint32_t year, uint32_t month, uint32_t day) { return year * 512 + month * 32 + day; }

// One 47-byte .si4 entry.
inline Bytes si4_entry(const ScidIndexEntry& e) {
  Bytes b;
  put_be(b, e.game_offset, 4);
  put_be(b, e.game_length & 0xFFFF, 2);
  b.push_back(static_cast<uint8_t>((e.game_length >> 16 & 1) << 7));
  put(b, {0, 0});
  b.push_back(static_cast<uint8_t>((e.white >> 16 & 15) << 4 | (e.black >> 16 & 15)));
  put_be(b, e.white & 0xFFFF, 2);
  put_be(b, e.black & 0xFFFF, 2);
  b.push_back(static_cast<uint8_t>((e.event >> 16 & 7) << 5 | (e.site >> 16 & 7) << 2 | (e.round >> 16 & 3)));
  put_be(b, e.event & 0xFFFF, 2);
  put_be(b, e.site & 0xFFFF, 2);
  put_be(b, e.round & 0xFFFF, 2);
  b.push_back(static_cast<uint8_t>(e.result << 4));
  b.push_back(0);
  put_be(b, e.eco, 2);
  put_be(b, uint64_t{e.event_date & 0xFFF} << 20 | (e.date & 0xFFFFF), 4);
  b.push_back(static_cast<uint8_t>(e.white_elo >> 8 & 15));
  b.push_back(static_cast<uint8_t>(e.white_elo));
  b.push_back(static_cast<uint8_t>(e.black_elo >> 8 & 15));
  b.push_back(static_cast<uint8_t>(e.black_elo));
  b.resize(47, 0);
  return b;
}

// A whole .si4: the 182-byte header, then the entries.
inline Bytes si4_file(const std::vector<ScidIndexEntry>& entries) {
  Bytes b(182, 0);
  for (const ScidIndexEntry& e : entries) {
    const Bytes one = si4_entry(e);
    b.insert(b.end(), one.begin(), one.end());
  }
  return b;
}

// One 56-byte .si5 entry.
inline Bytes si5_entry(const ScidIndexEntry& e) {
  Bytes b;
  put_le(b, e.white, 4);
  put_le(b, e.black, 4);
  put_le(b, e.event, 4);
  put_le(b, e.site, 4);
  put_le(b, e.round, 4);
  put_le(b, e.date & 0xFFFF, 2);
  b.push_back(static_cast<uint8_t>((e.date >> 16 & 15) | (e.white_elo & 15) << 4));
  b.push_back(static_cast<uint8_t>(e.white_elo >> 4));
  put_le(b, e.event_date & 0xFFFF, 2);
  b.push_back(static_cast<uint8_t>((e.event_date >> 16 & 15) | (e.black_elo & 15) << 4));
  b.push_back(static_cast<uint8_t>(e.black_elo >> 4));
  put_le(b, 0, 4);
  b.push_back(static_cast<uint8_t>(e.game_offset >> 32));
  b.push_back(static_cast<uint8_t>((e.game_offset >> 40 & 0x7F) | (e.game_length & 1) << 7));
  b.push_back(static_cast<uint8_t>(e.game_length >> 1));
  b.push_back(static_cast<uint8_t>(e.game_length >> 9));
  put_le(b, e.game_offset & 0xFFFFFFFF, 4);
  put_le(b, 0, 4);
  put_le(b, e.eco, 2);
  b.push_back(e.result);
  b.resize(56, 0);
  return b;
}

inline Bytes si5_file(const std::vector<ScidIndexEntry>& entries) {
  Bytes b;
  for (const ScidIndexEntry& e : entries) {
    const Bytes one = si5_entry(e);
    b.insert(b.end(), one.begin(), one.end());
  }
  return b;
}

// One .sn4 name record as stored: id, frequency, length, shared count, the rest.
struct Sn4Record {
  uint32_t id = 0;
  std::string full;    // the whole raw name
  unsigned shared = 0; // leading bytes taken from the previous record
  uint32_t freq = 1;
};

// A .sn4 file; `counts` default to the number of records per list, `max_freq` to 1.
inline Bytes sn4_file(const std::vector<std::vector<Sn4Record>>& lists, std::vector<uint32_t> counts = {},
                      std::vector<uint32_t> max_freq = {}) {
  if (counts.empty()) {
    for (size_t k = 0; k < 4; ++k) counts.push_back(k < lists.size() ? static_cast<uint32_t>(lists[k].size()) : 0);
  }
  if (max_freq.empty()) max_freq.assign(4, 1);
  Bytes b;
  put_text(b, std::string_view("Scid.sn\0", 8));
  put(b, {0, 0, 0, 0});
  for (uint32_t c : counts) put_be(b, c, 3);
  for (uint32_t f : max_freq) put_be(b, f, 3);
  for (size_t k = 0; k < lists.size(); ++k) {
    const int id_bytes = counts[k] >= 65536 ? 3 : 2;
    const int freq_bytes = max_freq[k] < 256 ? 1 : max_freq[k] < 65536 ? 2 : 3;
    for (size_t r = 0; r < lists[k].size(); ++r) {
      const Sn4Record& rec = lists[k][r];
      put_be(b, rec.id, id_bytes);
      put_be(b, rec.freq, freq_bytes);
      b.push_back(static_cast<uint8_t>(rec.full.size()));
      if (r > 0) b.push_back(static_cast<uint8_t>(rec.shared));
      put_text(b, std::string_view(rec.full).substr(r > 0 ? std::min<size_t>(rec.shared, rec.full.size()) : 0));
    }
  }
  return b;
}

// One .sn5 record: the base-128 number (length << 3 | kind), then the name.
inline void put_sn5(Bytes& out, unsigned kind, std::string_view name) {
  uint64_t v = uint64_t{name.size()} << 3 | kind;
  do {
    uint8_t byte = v & 0x7F;
    v >>= 7;
    if (v) byte |= 0x80;
    out.push_back(byte);
  } while (v);
  put_text(out, name);
}

// A game record: extra-tag bytes, the flags byte (with the FEN when given), move bytes
// (ending with 15 unless `end_marker` is false), then the comment texts.
struct Record {
  Bytes tags;  // without the closing 0 byte
  std::string fen;
  Bytes moves;
  std::vector<std::string> comments;
  bool end_marker = true;

  Bytes bytes() const {
    Bytes b = tags;
    b.push_back(0);
    if (fen.empty()) {
      b.push_back(0);
    } else {
      b.push_back(1);
      put_text(b, fen);
      b.push_back(0);
    }
    b.insert(b.end(), moves.begin(), moves.end());
    if (end_marker) b.push_back(15);
    for (const std::string& c : comments) {
      put_text(b, c);
      b.push_back(0);
    }
    return b;
  }
};

inline std::string fixture(std::string_view name) {
  return std::string(TAVRIK_SOURCE_DIR) + "/tests/data/scid/" + std::string(name);
}

}  // namespace tavrik::test
