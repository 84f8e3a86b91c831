// The constant tables of the classic move encodings: substitution tables, opcode table and
// piece-slot ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "chessbase/classic/encoding_mode.h"
#include "chessbase/classic/piece_slots.h"

namespace tavrik::chessbase {
namespace {

// Checks the constant tables against values written out by hand, and the rules that link one table
// to another. Each mode must point at the substitution table with its own index. The substitute
// method reads that table and applies the counter on the side given by the mode's subtract_first
// flag. The opcode table and the slot ranges are checked on their own, by block edges and by
// counting owners.
TEST(ClassicTables, EverySubstitutionTableIsAPermutation) {
  for (size_t t = 0; t < kSubstitutionTableCount; ++t) {
    // One flag per byte value. A table that repeats a value leaves some other value unseen, so a
    // single false flag shows that the table can't be inverted.
    std::array<bool, 256> seen{};
    for (uint8_t v : kSubstitutionTables[t]) seen[v] = true;
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; })) << "table " << t;
  }
}

TEST(ClassicTables, TablesHoldThePublishedBytes) {
  // First and last entries of a few tables, read off their hexadecimal texts.
  EXPECT_EQ(kSubstitutionTables[0][0], 0xA2);
  EXPECT_EQ(kSubstitutionTables[0][1], 0x95);
  EXPECT_EQ(kSubstitutionTables[0][255], 0x80);
  EXPECT_EQ(kSubstitutionTables[5][0], 0xE0);
  EXPECT_EQ(kSubstitutionTables[11][255], 0x11);
  EXPECT_EQ(kSubstitutionTables[kQuotationTable][0], 0x81);
  EXPECT_EQ(kSubstitutionTables[kQuotationTable][255], 0xF9);
}

TEST(ClassicTables, ModeFlags) {
  // (subtract first, one byte, third flag) per mode.
  const std::array<std::array<bool, 3>, 12> expected = {{{true, true, false},
                                                         {true, false, false},
                                                         {true, true, true},
                                                         {true, false, true},
                                                         {false, true, false},
                                                         {false, false, false},
                                                         {false, true, true},
                                                         {false, false, true},
                                                         {false, true, false},
                                                         {false, true, true},
                                                         {false, true, false},
                                                         {false, true, true}}};
  for (int m = 0; m < kEncodingModeCount; ++m) {
    const EncodingMode& mode = kEncodingModes[m];
    // Compares addresses, not contents: mode m has to use table m itself, not an equal copy.
    EXPECT_EQ(mode.table, &kSubstitutionTables[m]);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array<bool, 3>{mode.subtract_first, mode.one_byte, mode.third_flag}),
              expected[m])
        << m;
  }
}

TEST(ClassicTables, SubstitutionRuleTakesTheCounterOffBeforeOrAfterTheLookup) {
  const EncodingMode& before = kEncodingModes[0];
  const EncodingMode& after = kEncodingModes[4];
  // The counter comes off the byte first: 5 - 3 = 2, so entry 2 is read.
  EXPECT_EQ(before.substitute(0x05, 3), kSubstitutionTables[0][2]);
  // The subtraction wraps modulo 256: 1 - 3 gives index 254.
  EXPECT_EQ(before.substitute(0x01, 3), kSubstitutionTables[0][254]);
  // Here entry 5 is read and the counter is taken off the result. The cast brings the int
  // difference back to a byte, so a negative value wraps as well.
  EXPECT_EQ(after.substitute(0x05, 3), static_cast<uint8_t>(kSubstitutionTables[4][5] - 3));
}

TEST(ClassicTables, OpcodeBlocks) {
  struct Case {
    int op;
    CbPiece kind;
    int step, number;
  };
  // Most rows sit on block edges, where an error in a block's length shows first. Rooks 0 and 1
  // fill 39 to 66 with 14 steps each, so 66 is 39 + 14 + 13: rook 1, step 13. Pawns have 4 steps
  // each, so 142 is 111 + 7 * 4 + 3. The closing kNone block still counts steps: 255 - 235 = 20.
  const Case cases[] = {
      {0, CbPiece::kNone, 0, 0},      {1, CbPiece::kKing, 0, 0},     {10, CbPiece::kKing, 9, 0},
      {11, CbPiece::kQueen, 0, 0},    {38, CbPiece::kQueen, 27, 0},  {39, CbPiece::kRook, 0, 0},
      {66, CbPiece::kRook, 13, 1},    {80, CbPiece::kBishop, 13, 0}, {95, CbPiece::kKnight, 0, 0},
      {110, CbPiece::kKnight, 7, 1},  {111, CbPiece::kPawn, 0, 0},   {142, CbPiece::kPawn, 3, 7},
      {143, CbPiece::kQueen, 0, 1},   {198, CbPiece::kQueen, 27, 2}, {199, CbPiece::kRook, 0, 2},
      {226, CbPiece::kBishop, 13, 2}, {234, CbPiece::kKnight, 7, 2}, {235, CbPiece::kNone, 0, 0},
      {255, CbPiece::kNone, 20, 0},
  };
  for (const Case& c : cases) {
    const OpcodeEntry e = kOpcodeTable[c.op];
    EXPECT_EQ(e.kind, c.kind) << c.op;
    EXPECT_EQ(e.step, c.step) << c.op;
    EXPECT_EQ(e.number, c.number) << c.op;
  }
}

TEST(ClassicTables, SlotRangesCoverFortyTwoSlotsOnce) {
  // Counts how many ranges claim each slot. Demanding exactly 1 catches a gap (0) as well as an
  // overlap (2).
  std::array<int, kPieceSlotCount> owners{};
  for (bool white : {false, true}) {
    for (CbPiece k : {CbPiece::kKing, CbPiece::kQueen, CbPiece::kRook, CbPiece::kBishop,
                      CbPiece::kKnight, CbPiece::kPawn}) {
      const SlotRange r = slot_range(k, white);
      for (int s = r.first; s < r.first + r.size; ++s) ++owners[s];
    }
  }
  for (int s = 0; s < kPieceSlotCount; ++s) EXPECT_EQ(owners[s], 1) << s;
  EXPECT_EQ(slot_range(CbPiece::kQueen, true).first, 38);
  EXPECT_EQ(slot_range(CbPiece::kPawn, false).first, 13);
}

}  // namespace
}  // namespace tavrik::chessbase
