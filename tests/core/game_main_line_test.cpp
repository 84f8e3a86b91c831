// MainLine: the forward walk over stored codes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "chess/board.h"
#include "game/main_line.h"
#include "game/move_code.h"
#include "game_test_support.h"

namespace tavrik {
namespace {

using chess::Board;
using testing::board_from_fen;
using testing::raw_move;

constexpr MoveCode kE2E4 = 0x0D24;
constexpr MoveCode kD2D4 = make_move_code(11, 27, 0, MoveStatus::kNone);
constexpr MoveCode kE7E5 = make_move_code(52, 36, 0, MoveStatus::kNone);
constexpr MoveCode kD7D5 = make_move_code(51, 35, 0, MoveStatus::kNone);

// Walks the list from `start` and writes the moves it returns as coordinate text.
std::vector<std::string> walk(const std::vector<MoveCode>& codes, Board start = Board::startpos()) {
  MainLine line(codes, start);
  std::vector<std::string> out;
  while (auto next = line.next()) out.push_back(Board::uci(next->second));
  // Once ended, it stays ended.
  EXPECT_EQ(line.next(), std::nullopt);
  return out;
}

using Moves = std::vector<std::string>;

TEST(MainLine, SkipsVariationsAndReturnsCodesWithMoves) {
  const std::vector<MoveCode> codes = {kE2E4,
                                       VARIATION_START_CODE,
                                       kD2D4,
                                       VARIATION_START_CODE,
                                       0x0000,
                                       VARIATION_END_CODE,
                                       kD7D5,
                                       VARIATION_END_CODE,
                                       static_cast<MoveCode>(kE7E5 | 0x4000)};
  Board b = Board::startpos();
  MainLine line(codes, b);
  auto first = line.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->first, kE2E4);
  EXPECT_EQ(first->second, raw_move("e2e4"));
  auto second = line.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->first, kE7E5 | 0x4000);  // the stored code, status bits included
  EXPECT_EQ(second->second, raw_move("e7e5"));
  EXPECT_EQ(line.next(), std::nullopt);
  // The borrowed board was played forward.
  EXPECT_EQ(b, testing::play_line(Board::startpos(), "e2e4 e7e5"));
}

TEST(MainLine, DepthEdgeCases) {
  // A stray end at depth 0 does not push the depth below zero.
  EXPECT_EQ(walk({VARIATION_END_CODE, kE2E4, kE7E5}), (Moves{"e2e4", "e7e5"}));
  // A variation that never closes hides everything after it.
  EXPECT_EQ(walk({kE2E4, VARIATION_START_CODE, kD2D4, kE7E5}), (Moves{"e2e4"}));
  EXPECT_EQ(walk({}), Moves{});
}

TEST(MainLine, NullMovesPassOrEndTheWalk) {
  // Not in check: the side to move passes and the walk goes on.
  EXPECT_EQ(walk({kE2E4, NULL_MOVE_CODE, kD2D4}), (Moves{"e2e4", "d2d4"}));
  // In check the pass is refused and the walk ends for good.
  const Board checked = board_from_fen("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
  EXPECT_EQ(walk({NULL_MOVE_CODE, make_move_code(4, 12, 0, MoveStatus::kNone)}, checked), Moves{});
  // A null move inside a variation is skipped with it.
  EXPECT_EQ(walk({kE2E4, VARIATION_START_CODE, NULL_MOVE_CODE, VARIATION_END_CODE, kE7E5}),
            (Moves{"e2e4", "e7e5"}));
}

TEST(MainLine, StopsAtTheFirstCodeThatDoesNotDecode) {
  EXPECT_EQ(walk({kE2E4, kE2E4, kE7E5}), (Moves{"e2e4"}));
  EXPECT_EQ(walk({kE7E5, kE2E4}), Moves{});
}

}  // namespace
}  // namespace tavrik
