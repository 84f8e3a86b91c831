/*
 * Checks the conversions between three square numberings: board squares counted rank by rank from
 * 0, CbSquare bytes file by file from 0, and AnnotationSquare bytes file by file from 1, where 0
 * names no square. The first checks run at compile time; the tests then go through named squares,
 * the whole board and bytes out of range.
 */
#include "chessbase/squares.h"

#include <gtest/gtest.h>

#include <set>

namespace tavrik::chessbase {
namespace {

static_assert(to_board(CbSquare{1}) == BoardSquare{8});      // a2
static_assert(to_board(AnnotationSquare{9}) == BoardSquare{1});  // b1
static_assert(!to_board(AnnotationSquare{0}).has_value());

struct Named {
  const char* name;  // algebraic
  uint8_t cb;        // file-by-file byte
  uint8_t annotation;
};

TEST(ChessbaseSquares, NumberingsAgreeOnNamedSquares) {
  // e4 has file 4 and rank index 3, so cb is 4 * 8 + 3 = 35 and annotation is 36.
  const Named cases[] = {
      {"a1", 0, 1}, {"a2", 1, 2}, {"a8", 7, 8}, {"b1", 8, 9},
      {"e4", 35, 36}, {"h1", 56, 57}, {"h8", 63, 64}, {"c7", 22, 23},
  };
  for (const Named& c : cases) {
    const int file = c.name[0] - 'a';
    const int rank = c.name[1] - '1';
    const BoardSquare board{chess::make_square(file, rank)};
    EXPECT_EQ(to_board(CbSquare{c.cb}), board) << c.name;
    EXPECT_EQ(to_cb(board), CbSquare{c.cb}) << c.name;
    EXPECT_EQ(to_board(AnnotationSquare{c.annotation}), board) << c.name;
    EXPECT_EQ(to_annotation(board), AnnotationSquare{c.annotation}) << c.name;
  }
}

TEST(ChessbaseSquares, ConversionsAreInverseBijections) {
  std::set<uint8_t> seen;
  for (uint8_t s = 0; s < 64; ++s) {
    const BoardSquare b = to_board(CbSquare{s});
    EXPECT_LT(b.value, 64);
    seen.insert(b.value);
    EXPECT_EQ(to_cb(b), CbSquare{s});
    EXPECT_EQ(to_board(to_annotation(b)), b);
  }
  // 64 inputs with 64 distinct results below 64 leave no square out.
  EXPECT_EQ(seen.size(), 64u);
}

TEST(ChessbaseSquares, AnnotationBytesOutsideTheBoardNameNoSquare) {
  for (int v : {0, 65, 100, 255}) {
    EXPECT_FALSE(to_board(AnnotationSquare{static_cast<uint8_t>(v)}).has_value()) << v;
  }
}

TEST(ChessbaseSquares, FlagBitsAboveTheSquareAreIgnored) {
  // 0x41 keeps its low six bits, 1, which is a2.
  EXPECT_EQ(to_board(CbSquare{static_cast<uint8_t>(0x40 | 1)}), BoardSquare{8});
}

}  // namespace
}  // namespace tavrik::chessbase
