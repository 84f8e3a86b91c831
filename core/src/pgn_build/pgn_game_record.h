// One PGN game as an import record: its tags read into the row's fields, its movetext built
// into moves and annotation rows, or the issue that drops it ("bad_fen", "bad_san",
// "illegal_move", "nesting", "too_large"). Keeps its buffers from game to game; one per
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "game/move_code.h"
#include "game/record_source.h"
#include "pgn/pgn_game_text.h"

namespace tavrik {

class PgnGameRecords {
 public:
  // Fills the cleared `record` from `game` (which only has to live through the call). The
  // game's rows are appended to the rows record.annotations already holds.
  void convert(const PgnGameText& game, SourceRecord& record);

 private:
  enum Slot : int {
    kEvent,
    kSite,
    kDate,
    kRound,
    kWhite,
    kBlack,
    kResult,
    kWhiteElo,
    kBlackElo,
    kEco,
    kAnnotator,
    kTimeControl,
    kSlotCount
  };
  static int slot_of(std::string_view name);
  bool header_listed(std::string_view name);
  void drop(SourceRecord& record, const char* issue_class, std::string_view text,
            uint32_t ply) const;

  std::optional<std::string_view> slots_[kSlotCount];
  std::vector<const TagPair*> headers_;  // the tags bound for the headers map, first of each name
  static constexpr size_t kHeaderScanLimit = 32;
  std::unordered_set<std::string_view> header_names_;  // names of headers_, once it is long
  std::string scratch_;
  std::vector<MoveCode> spare_moves_;
};

}  // namespace tavrik
