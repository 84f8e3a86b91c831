// An opened 2CB database: the index (.2cbh), the game data (.2cbg), the annotations
// (.2cba, possibly empty) and the name file (.2lid), all borrowed from the driver's maps,
// read through the ChessbaseSource interface one record per call: decode_game,
// game_annotations and text_record find record i's frame and hand it to twocb_decode_game,
// twocb_game_annotations and twocb_text_record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chessbase/source.h"
#include "chessbase/twocb/lid_file.h"

namespace tavrik::chessbase {

struct TwoCbFiles {
  std::span<const uint8_t> index;        // .2cbh
  std::span<const uint8_t> games;        // .2cbg
  std::span<const uint8_t> annotations;  // .2cba; empty when missing
  std::span<const uint8_t> names;        // .2lid; empty when missing
};

class TwoCbDatabase final : public ChessbaseSource {
 public:
  explicit TwoCbDatabase(const TwoCbFiles& files);

  uint64_t game_count() const override { return count_; }
  // A number at or beyond game_count (which no caller asks for) gives an empty slot;
  // decode_game and text_record answer it with an internal error.
  CbGameHeader game_header(uint64_t i) const override;
  Result<DecodedGame> decode_game(uint64_t i, GameDecodeScratch& scratch) const override;
  // game_annotations drops the warning line of a damaged record.
  std::optional<GameAnnotations> game_annotations(uint64_t i) const override;
  std::optional<GameAnnotations> read_game_annotations(
      uint64_t i, std::vector<std::string>& warnings) const override;
  Result<TextRecord> text_record(uint64_t i) const override;
  const ChessbaseNames& names() const override { return lid_; }

  uint32_t record_size() const { return record_size_; }

 private:
  // The bytes of index record i + 1 (i below game_count).
  const uint8_t* record(uint64_t i) const;

  TwoCbFiles files_;
  uint32_t record_size_;
  uint64_t count_;
  LidFile lid_;
};

}  // namespace tavrik::chessbase
