// Writes the index (.cbh), move file (.cbg) and header extension (.cbj) of a classic
// ChessBase database, record by record, for tests and benchmarks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavrik::test {

// One index record; numbers as stored. The packed date is year << 9 | month << 5 | day.
struct CbhEntry {
  uint8_t flags = 1;
  std::optional<uint32_t> cbg_offset;  // default: where the record's data was appended
  uint32_t cba_offset = 0;
  uint32_t white = 0;
  uint32_t black = 0;
  uint32_t tournament = 0;
  uint32_t annotator = 0;
  uint32_t source = 0;
  uint32_t packed_date = 0;
  uint8_t result = 2;
  uint8_t round = 0;
  uint8_t subround = 0;
  uint16_t white_elo = 0;
  uint16_t black_elo = 0;
  uint16_t eco = 0;
  uint16_t medals = 0;
  uint8_t recorded_moves = 0;
  std::optional<uint32_t> text_tournament;  // bytes 7-9, for a guiding text's record
};

// One header-extension record.
struct CbjEntry {
  int32_t white_team = -1;
  int32_t black_team = -1;
  uint64_t game_id = 0;
  uint64_t updated = 0;
};

std::vector<uint8_t> cbh_record_bytes(const CbhEntry& e, uint32_t cbg_offset);

class ClassicDatabaseWriter {
 public:
  // Bytes the move file starts with before its first record.
  static constexpr size_t kCbgLead = 26;

  ClassicDatabaseWriter();
  // Appends a record and its data (a game record, a text record, or nothing).
  void add(const CbhEntry& entry, std::span<const uint8_t> data, const CbjEntry& extension = {});

  const std::vector<uint8_t>& cbh() const { return cbh_; }
  const std::vector<uint8_t>& cbg() const { return cbg_; }
  // The extension with the given record size (at least 116 to be used).
  std::vector<uint8_t> cbj(uint32_t record_size = 120) const;

 private:
  std::vector<uint8_t> cbh_;
  std::vector<uint8_t> cbg_;
  std::vector<CbjEntry> extensions_;
};

}  // namespace tavrik::test
