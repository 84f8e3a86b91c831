// The 2CB move table: its size, its blocks, and words pinned to the moves they name.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "chessbase/twocb/move_table.h"

namespace tavrik::chessbase {
namespace {

// Table squares count file by file.
std::string square_name(uint8_t s) { return {static_cast<char>('a' + s / 8), static_cast<char>('1' + s % 8)}; }

// The failed check does not stop the function, so the message is logged before the double
// dereference: one step from the result to its pointer, one from the pointer to the table. The
// reference outlives the local result because it names the pointed-to table.
const MoveTable& table() {
  auto t = move_table();
  EXPECT_TRUE(t.is_ok()) << t.status().message();
  return **t;
}

// Side is 0 or 1, and promotion is 6 when the move promotes nothing. In the cases below, pushing a
// pawn from a2 to a1 takes consecutive words that differ in the promoted piece.
struct WordCase {
  uint16_t word;
  uint8_t side, piece, promotion;
  const char* move;
};

TEST(TwoCbMoveTable, WordsNameTheirMoves) {
  const WordCase cases[] = {
      {1, 0, 5, 6, "a1a2"},     {6, 0, 5, 6, "a1a2"},     {7, 0, 5, 6, "a1b1"},     {12, 0, 5, 6, "a1b1"},
      {13, 0, 5, 6, "a1b2"},    {18, 0, 5, 6, "a1b2"},    {19, 0, 5, 6, "a2a1"},    {2520, 0, 5, 6, "h8h7"},
      {2521, 0, 4, 6, "a1b2"},  {11256, 0, 4, 6, "h8h1"}, {11257, 0, 1, 6, "a1c2"}, {13272, 0, 1, 6, "h8g6"},
      {13273, 0, 2, 6, "a1b2"}, {16632, 0, 2, 6, "h8a1"}, {16633, 0, 3, 6, "a1b1"}, {22008, 0, 3, 6, "h8h1"},
      {22009, 1, 5, 6, "a1a2"}, {24529, 1, 4, 6, "a1b2"}, {33265, 1, 1, 6, "a1c2"}, {35281, 1, 2, 6, "a1b2"},
      {38641, 1, 3, 6, "a1b1"}, {44016, 1, 3, 6, "h8h1"}, {44017, 0, 0, 6, "a2a4"}, {44018, 0, 0, 6, "a2a3"},
      {44019, 0, 0, 6, "a2b3"}, {44023, 0, 0, 6, "a2b3"}, {44024, 0, 0, 6, "a3a4"}, {44684, 0, 0, 3, "h7g8"},
      {44685, 1, 0, 4, "a2a1"}, {44686, 1, 0, 1, "a2a1"}, {44688, 1, 0, 3, "a2a1"}, {44689, 1, 0, 4, "a2b1"},
      {45352, 1, 0, 6, "h7g6"},
  };
  const MoveTable& t = table();
  for (const WordCase& c : cases) {
    const MoveTableEntry& e = t[c.word];
    // Names the word in every failure message, since the compared fields do not show which case
    // failed.
    SCOPED_TRACE(c.word);
    EXPECT_EQ(e.side, c.side);
    EXPECT_EQ(e.piece, c.piece);
    EXPECT_EQ(e.promotion, c.promotion);
    EXPECT_EQ(square_name(e.from) + square_name(e.to), c.move);
  }
  // Word 0 names no move: side 2 is neither of the two sides used by the blocks.
  EXPECT_EQ(t[0].side, 2);
}

TEST(TwoCbMoveTable, BlocksHoldOneSideAndPieceEach) {
  struct Block {
    uint16_t first, last;
    uint8_t side, piece;
  };
  // The sizes follow from the geometry: piece 5 has 420 one-step moves on an empty board, and 420
  // * 6 = 2520 words. A pawn block has 668: 80 for pushes, 280 for ordinary captures, 84 for
  // fifth-rank captures and 224 for capturing promotions.
  const Block blocks[] = {{1, 2520, 0, 5},       {2521, 11256, 0, 4},   {11257, 13272, 0, 1},
                          {13273, 16632, 0, 2},  {16633, 22008, 0, 3},  {22009, 24528, 1, 5},
                          {24529, 33264, 1, 4},  {33265, 35280, 1, 1},  {35281, 38640, 1, 2},
                          {38641, 44016, 1, 3},  {44017, 44684, 0, 0},  {44685, 45352, 1, 0}};
  const MoveTable& t = table();
  for (const Block& b : blocks) {
    for (uint32_t w = b.first; w <= b.last; ++w) {
      ASSERT_EQ(t[static_cast<uint16_t>(w)].side, b.side) << w;
      ASSERT_EQ(t[static_cast<uint16_t>(w)].piece, b.piece) << w;
    }
  }
  // Piece moves come in runs of six identical words.
  for (uint32_t w = 1; w <= 44016; w += 6) {
    for (uint32_t k = 1; k < 6; ++k) ASSERT_EQ(t[static_cast<uint16_t>(w)], t[static_cast<uint16_t>(w + k)]) << w;
    // Word 1 has no run before it. From w = 7 on, a run must differ from the word just before it,
    // or two moves would have merged.
    if (w > 1) {
      ASSERT_NE(t[static_cast<uint16_t>(w)], t[static_cast<uint16_t>(w - 1)]) << w;
    }
  }
}

TEST(TwoCbMoveTable, FifthRankPawnCapturesHaveSixWords) {
  const MoveTable& t = table();
  // The scan starts at the first pawn word, so a bishop or queen move between the same squares is
  // not counted.
  auto count = [&](uint8_t side, const char* from, const char* to) {
    int n = 0;
    for (uint32_t w = 44017; w < kMoveTableSize; ++w) {
      const MoveTableEntry& e = t[static_cast<uint16_t>(w)];
      if (e.side == side && square_name(e.from) == from && square_name(e.to) == to) ++n;
    }
    return n;
  };
  EXPECT_EQ(count(0, "c5", "d6"), 6);
  EXPECT_EQ(count(0, "c5", "b6"), 6);
  EXPECT_EQ(count(0, "c4", "d5"), 5);
  EXPECT_EQ(count(1, "c4", "d3"), 6);
  EXPECT_EQ(count(1, "c5", "d4"), 5);
  EXPECT_EQ(count(0, "b7", "a8"), 16);  // four promotions, four times
}

TEST(TwoCbMoveTable, ThreadsShareOneBuild) {
  std::vector<const MoveTable*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    // Each thread writes its own element, so no lock is needed; i is captured by value because the
    // loop changes it.
    threads.emplace_back([&seen, i] { seen[i] = *move_table(); });
  }
  for (std::thread& th : threads) th.join();
  for (const MoveTable* p : seen) EXPECT_EQ(p, seen[0]);
  // A separate build must give equal entries, so the table does not depend on who builds it.
  MoveTable fresh;
  ASSERT_TRUE(build_move_table(fresh).is_ok());
  EXPECT_EQ(fresh.entries, seen[0]->entries);
}

}  // namespace
}  // namespace tavrik::chessbase
