// The name file of a 2CB database (.2lid): interleaved tables of fixed-size records for
// persons, tournaments, sources, teams and guiding-text titles, addressed by the numbers
// the index records carry. Read straight from the map, one record per lookup.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chessbase/source.h"

namespace tavrik::chessbase {

class LidFile final : public ChessbaseNames {
 public:
  static constexpr uint32_t kPersons = 0, kTournaments = 1, kSources = 2, kTeams = 4, kTitles = 5;

  // A file whose every lookup yields nothing (no .2lid, or one whose header is unusable).
  LidFile() = default;
  // Parses the header of the mapped file, which must outlive this value. An unusable
  // header (shorter than 8 bytes, fewer than 6 tables, descriptors past the end) gives a
  // file without tables.
  explicit LidFile(std::span<const uint8_t> bytes);

  bool usable() const { return usable_; }

  std::optional<std::string> player(uint32_t n) const override;
  std::optional<std::string> annotator(uint32_t n) const override;
  TournamentInfo tournament(uint32_t n) const override;
  SourceInfo source(uint32_t n) const override;
  TeamInfo team(uint32_t n) const override;

  // "last, first" of person record n, or the last name alone.
  std::optional<std::string> person_name(uint32_t n) const;
  // The (language id, text) titles of table-5 record n in stored order; entries of length
  // 0 are skipped but counted.
  std::vector<TextTitle> text_titles(uint32_t n) const;

  // The bytes of record n of table t (cut at the end of the file), or nothing when the
  // number is out of range, the record lies outside the file, is shorter than its marker
  // or is empty (marker 0).
  std::optional<std::span<const uint8_t>> record(uint32_t table, uint32_t n) const;

  // Row layout, for tests: start of record n of table t, before any bound check.
  uint64_t stride() const { return stride_; }
  uint64_t table_offset(uint32_t t) const { return tables_[t].offset; }
  uint64_t data_start() const { return data_start_; }

 private:
  struct Table {
    uint32_t record_size = 0;
    uint32_t record_count = 0;
    uint64_t offset = 0;  // within a row
  };

  std::span<const uint8_t> bytes_;
  bool usable_ = false;
  uint64_t data_start_ = 0;
  uint64_t stride_ = 0;
  std::array<Table, 6> tables_{};
};

// The titles of a guiding text from its title record; none without a usable file.
inline std::vector<TextTitle> lid_text_titles(const LidFile& lid, uint32_t n) { return lid.text_titles(n); }

// A .2lid string: UTF-8 with each invalid sequence as U+FFFD, chess glyphs mapped with
// piece letters.
std::string decode_lid_string(std::span<const uint8_t> bytes);

}  // namespace tavrik::chessbase
