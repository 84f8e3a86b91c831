/*
 * Checks the DecodedMove accessors, the names of the issue kinds, and the clamping of 64-bit
 * offsets to the 32 bits an issue can hold.
 */
#include "chessbase/source.h"

#include <gtest/gtest.h>

namespace tavrik::chessbase {
namespace {

TEST(ChessbaseSourceTypes, DecodedMoveIsTheBuilderMove) {
  // CbSquare counts file by file, so 1 and 3 are a2 and a4; the final 7 has no counterpart in the
  // chess::Move.
  const DecodedMove m{DecodedMoveTag::move, to_board(CbSquare{1}), to_board(CbSquare{3}),
                      chess::kQueen, 7};
  EXPECT_TRUE(m.is_ply());
  EXPECT_EQ(m.board_move(), (chess::Move{chess::make_square(0, 1), chess::make_square(0, 3),
                                         chess::kQueen}));
  DecodedMove begin;
  begin.tag = DecodedMoveTag::begin_variation;
  EXPECT_FALSE(begin.is_ply());
}

TEST(ChessbaseSourceTypes, IssueKindNamesAreTheIssueClasses) {
  EXPECT_STREQ(decode_issue_kind_name(DecodeIssueKind::unknown_opcode), "unknown_opcode");
  EXPECT_STREQ(decode_issue_kind_name(DecodeIssueKind::piece_not_on_board), "piece_not_on_board");
  EXPECT_STREQ(decode_issue_kind_name(DecodeIssueKind::trailing_bytes), "trailing_bytes");
  EXPECT_STREQ(decode_issue_kind_name(DecodeIssueKind::unknown_word), "unknown_word");
  EXPECT_STREQ(decode_issue_kind_name(DecodeIssueKind::illegal_move), "illegal_move");
}

TEST(ChessbaseSourceTypes, OffsetsSaturateAtTheIssueWidth) {
  EXPECT_EQ(saturated_offset(12), 12u);
  EXPECT_EQ(saturated_offset(0xFFFFFFFEull), 0xFFFFFFFEu);
  EXPECT_EQ(saturated_offset(0xFFFFFFFFull), 0xFFFFFFFFu);
  // A plain cast to 32 bits would turn this into 5; it must stick at the largest value instead.
  EXPECT_EQ(saturated_offset(0x1'0000'0005ull), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tavrik::chessbase
