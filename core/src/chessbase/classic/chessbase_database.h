// An opened classic ChessBase database: the index (.cbh), the move and text file (.cbg),
// the annotation file (.cba), the optional header extension (.cbj) and the name files,
// read through the ChessbaseSource interface. It borrows the mapped files, which the caller
// keeps alive for the database's whole life.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "chessbase/classic/cbj_record.h"
#include "chessbase/classic/entity_files.h"
#include "chessbase/source.h"

namespace tavrik::chessbase {

// The mapped parts of a classic database besides the name files; empty spans for missing files.
struct ClassicFiles {
  std::span<const uint8_t> cbh;
  std::span<const uint8_t> cbg;
  std::span<const uint8_t> cba;
  std::span<const uint8_t> cbj;
};

class ChessbaseDatabase final : public ChessbaseSource {
 public:
  ChessbaseDatabase(ClassicFiles files, const EntityMaps& names);

  uint64_t game_count() const override;
  CbGameHeader game_header(uint64_t i) const override;
  Result<DecodedGame> decode_game(uint64_t i, GameDecodeScratch& scratch) const override;
  std::optional<GameAnnotations> game_annotations(uint64_t i) const override;
  Result<TextRecord> text_record(uint64_t i) const override;
  const ChessbaseNames& names() const override { return names_; }

 private:
  // Where record i's data must end: the next record's data offset (whatever that record
  // is), or the move file's length after the last record.
  uint64_t data_limit(uint64_t i) const;

  ClassicFiles files_;
  CbjFile cbj_;
  EntityFiles names_;
};

}  // namespace tavrik::chessbase
