// Helpers of the classic move tests: record bytes around move bytes, and decoded items as
// the coordinate text the game writer reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chess/board.h"
#include "chessbase/classic/cbg_game.h"
#include "chessbase/source.h"

namespace tavrik::chessbase::classic_test {

// A game record: flags, 24-bit length, then the setup block (if any) and the moves.
inline std::vector<uint8_t> record(uint8_t flags, const std::vector<uint8_t>& setup,
                                   const std::vector<uint8_t>& moves) {
  std::vector<uint8_t> r;
  r.reserve(4 + setup.size() + moves.size());
  r.push_back(flags);
  r.resize(4, 0);
  for (uint8_t b : setup) r.push_back(b);  // push_back: g++ 12 warns wrongly on insert here
  for (uint8_t b : moves) r.push_back(b);
  r[1] = static_cast<uint8_t>(r.size() >> 16);
  r[2] = static_cast<uint8_t>(r.size() >> 8);
  r[3] = static_cast<uint8_t>(r.size());
  return r;
}

inline Result<DecodedGame> decode(const std::vector<uint8_t>& rec) {
  return decode_cbg_game(rec, 0, rec.size());
}

inline std::string items_text(const std::vector<DecodedMove>& items) {
  std::string out;
  for (const DecodedMove& m : items) {
    if (!out.empty()) out += ' ';
    switch (m.tag) {
      case DecodedMoveTag::move: out += chess::Board::uci(m.board_move()); break;
      case DecodedMoveTag::null_move: out += "--"; break;
      case DecodedMoveTag::begin_variation: out += '('; break;
      case DecodedMoveTag::end_variation: out += ')'; break;
    }
  }
  return out;
}

// Issues as "kind value plies position", joined with "; ".
inline std::string issues_text(const std::vector<DecodeIssue>& issues) {
  std::string out;
  for (const DecodeIssue& i : issues) {
    if (!out.empty()) out += "; ";
    out += std::string(decode_issue_kind_name(i.kind)) + " " + std::to_string(i.value) + " " +
           std::to_string(i.plies) + " " + std::to_string(i.position);
  }
  return out;
}

// One table row of the move-decoding tests: a record's flags, setup block and move bytes,
// and the items and issues it must decode to.
struct RecordCase {
  const char* name;
  uint8_t flags;
  std::vector<uint8_t> setup;
  std::vector<uint8_t> moves;
  const char* items;
  const char* issues;
};

inline void expect_decodes_as_written(const RecordCase& c) {
  Result<DecodedGame> g = decode(record(c.flags, c.setup, c.moves));
  ASSERT_TRUE(g) << g.status().message();
  EXPECT_EQ(items_text(g->moves), c.items);
  EXPECT_EQ(issues_text(g->issues), c.issues);
}

inline std::string record_case_name(const testing::TestParamInfo<RecordCase>& info) {
  return info.param.name;
}

}  // namespace tavrik::chessbase::classic_test
