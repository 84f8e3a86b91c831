// An opened classic ChessBase database: the index (.cbh), the move and text file (.cbg),
// the annotation file (.cba), the optional header extension (.cbj) and the name files,
// read through the ChessbaseSource interface. It borrows the mapped files, which the caller
// keeps alive for the database's whole life.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "chessbase/classic/cbj_record.h"
#include "chessbase/source.h"

namespace tavrik::chessbase {

// The mapped parts of a classic database; empty spans for missing files.
struct ClassicFiles {
  std::span<const uint8_t> cbh;
  std::span<const uint8_t> cbg;
  std::span<const uint8_t> cba;
  std::span<const uint8_t> cbj;
};

class ChessbaseDatabase final : public ChessbaseSource {
 public:
  ChessbaseDatabase(ClassicFiles files, std::unique_ptr<const ChessbaseNames> names);

  uint64_t game_count() const override;
  CbGameHeader game_header(uint64_t i) const override;
  Result<DecodedGame> decode_game(uint64_t i) const override;
  std::optional<GameAnnotations> game_annotations(uint64_t i) const override;
  Result<TextRecord> text_record(uint64_t i) const override;
  const ChessbaseNames& names() const override { return *names_; }

 private:
  ClassicFiles files_;
  CbjFile cbj_;
  std::unique_ptr<const ChessbaseNames> names_;
};

}  // namespace tavrik::chessbase
