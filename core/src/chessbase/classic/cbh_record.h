// The classic index (.cbh): a 46-byte header record, then one 46-byte big-endian record per
// game or guiding text, pointing into the move file (.cbg) and the annotation file (.cba).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tavrik::chessbase {

inline constexpr uint64_t kCbhRecordSize = 46;

// One index record as stored.
struct CbhRecord {
  std::optional<uint32_t> date;  // year * 10000 + month * 100 + day
  uint32_t cbg_offset = 0;
  uint32_t cba_offset = 0;  // 0: no annotations
  uint32_t white = 0;
  uint32_t black = 0;
  uint32_t tournament = 0;
  uint32_t annotator = 0;  // 0: none
  uint32_t source = 0;
  uint32_t text_tournament = 0;  // the tournament when the record is a guiding text (bytes 7-9)
  uint16_t white_elo = 0;
  uint16_t black_elo = 0;
  uint16_t eco = 0;
  uint16_t medals = 0;
  uint8_t flags = 0;  // 0: an empty record
  uint8_t result = 0;
  uint8_t round = 0;
  uint8_t subround = 0;
  uint8_t recorded_moves = 0;
};

// Records after the header in an index of `index_length` bytes: floor(length / 46) - 1, or 0
// for an index below 92 bytes. The import and the quick count both take it.
uint64_t cbh_game_count(uint64_t index_length);

// Record i (the i-th after the header), or nothing when there is no such record.
std::optional<CbhRecord> read_cbh_record(std::span<const uint8_t> cbh, uint64_t i);

// A packed date (year in bits 9 and up, month in bits 5-8, day in bits 0-4) as
// year * 10000 + month * 100 + day; nothing unless 1 <= year <= 9999.
std::optional<uint32_t> unpack_cb_date(uint32_t packed);

}  // namespace tavrik::chessbase
