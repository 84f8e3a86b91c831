// Classic game records: the record head, setup blocks, the two-byte move words and the
// reordering of lines, anchored on byte strings written out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "chessbase/classic/cbg_game.h"
#include "chessbase/classic/order_variations.h"
#include "chessbase/classic/setup_block.h"
#include "core/chessbase/classic_test_util.h"
#include "support/chessbase/classic_game_writer.h"

namespace tavrik::chessbase {
namespace {

using classic_test::decode;
using classic_test::issues_text;
using classic_test::items_text;
using classic_test::record;

// The FEN must be valid, since the parsed board is dereferenced without a check. With standard
// castling mode, castling moves still print as king to rook square, such as e1h1.
chess::Board board_of(const char* fen) {
  return *chess::Board::from_fen(fen, chess::CastlingMode::kStandard).board;
}

// White: king e1, queen d5; black: king e8; white to move.
const std::vector<uint8_t> kSetupKQk = {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x09, 0x08, 0x81,
                                        0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// White: king e1, rooks a1 and h1, both castlings; black: king e8.
const std::vector<uint8_t> kSetupCastles = {
    0x00, 0x00, 0x03, 0x01, 0xA8, 0x00, 0x00, 0x00, 0x08, 0x81, 0x90, 0x00, 0x0A, 0x80,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Behind four head bytes the squares follow file by file, a1 to a8, then b1. An empty square takes
// one 0 bit, a filled one five: a 1, the colour, and three bits of piece code. In kSetupKQk 28
// zero bits pass a1 to d4, then 10010 on square 28 (d5) is a white piece of code 2, the queen. The
// king's 10001 follows after three more empty squares, on e1.
TEST(ClassicSetup, ReadsTheBlockAndTheWriterWritesTheSame) {
  Result<chess::Board> b = read_setup_bytes(kSetupKQk);
  ASSERT_TRUE(b) << b.status().message();
  EXPECT_EQ(b->fen(), "4k3/8/8/3Q4/8/8/8/4K3 w - - 0 1");
  // Comparing all 28 bytes also pins the zero padding after the last square.
  EXPECT_EQ(test::setup_block_bytes(*b), kSetupKQk);
  Result<chess::Board> c = read_setup_bytes(kSetupCastles);
  ASSERT_TRUE(c) << c.status().message();
  EXPECT_EQ(c->fen(), "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
  EXPECT_EQ(test::setup_block_bytes(*c), kSetupCastles);
}

// The block stores just the file of the en-passant square. Its rank follows from the side to move:
// with black to move it must be rank 3, so file 5 comes back as e3.
TEST(ClassicSetup, SideToMoveEnPassantAndMoveNumber) {
  // Black to move with en-passant file e (byte 1 = 0x10 | 5), move number 7.
  const chess::Board b = board_of("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 7");
  std::vector<uint8_t> block = test::setup_block_bytes(b);
  EXPECT_EQ(block[1], 0x15);
  EXPECT_EQ(block[3], 7);
  Result<chess::Board> r = read_setup_bytes(block);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->fen(), "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 7");
}

// Codes 0 and 7 are the two values of the three-bit field that name no piece. Both must fail with
// the code in the text, and a block one byte short of 28 must fail before its squares are read.
TEST(ClassicSetup, Failures) {
  std::vector<uint8_t> code7(28, 0);
  code7[3] = 1;
  code7[4] = 0xB8;  // a1: a piece, white, code 7
  EXPECT_EQ(read_setup_bytes(code7).status().message(), "Invalid piece in setup: 7");
  std::vector<uint8_t> code0(28, 0);
  code0[4] = 0x80;  // a1: a piece, white, code 0
  EXPECT_EQ(read_setup_bytes(code0).status().message(), "Invalid piece in setup: 0");
  EXPECT_EQ(read_setup_bytes(std::vector<uint8_t>(27)).status().message(),
            "Setup position too short");

  // Bit 0x40 of the flags says that a setup block follows the head. Read as part of a record, the
  // same failures carry a prefix that tells them from errors in the moves.
  EXPECT_EQ(decode(record(0x40, code7, {})).status().message(),
            "Setup position error: Invalid piece in setup: 7");
  EXPECT_EQ(decode(record(0x41, std::vector<uint8_t>(10), {})).status().message(),
            "Setup position error: Setup position too short");
  // No kings: the FEN text is refused.
  EXPECT_EQ(
      decode(record(0x41, std::vector<uint8_t>(28), {})).status().message(),
      "Setup position error: Invalid setup FEN '8/8/8/8/8/8/8/8 w - - 0 1': The board is invalid.");
}

TEST(ClassicRecord, FlagsByte) {
  // The low six bits are the mode: 0x4C and 0x0C both give 12. The first also announces a setup
  // block that is not there, so the mode has to be checked before the block is read.
  EXPECT_EQ(decode(record(0x4C, {}, {})).status().message(),
            "Unsupported encoding mode: 12 (flags=0x4c)");
  EXPECT_EQ(decode(record(0x0C, {}, {})).status().message(),
            "Unsupported encoding mode: 12 (flags=0x0c)");
  EXPECT_EQ(decode(record(0x3F, {}, {})).status().message(),
            "Unsupported encoding mode: 63 (flags=0x3f)");
  // Bit 0x80 marks a guiding text and wins over the mode, which would be the unsupported 12 here.
  EXPECT_EQ(decode(record(0x8C, {}, {})).status().message(), "Guiding text entry (not a game)");
  // The four bytes of the head must fit between the start offset and the end. Three bytes, or four
  // read from offset 1, leave too few; the last case has a start far beyond the end.
  EXPECT_EQ(decode_cbg_game(std::vector<uint8_t>{0x01, 0, 0}, 0, 3).status().message(),
            "CBG offset out of bounds");
  EXPECT_EQ(decode_cbg_game(std::vector<uint8_t>{0x01, 0, 0, 4}, 1, 4).status().message(),
            "CBG offset out of bounds");
  EXPECT_EQ(decode_cbg_game(std::vector<uint8_t>{0x01, 0, 0, 4}, 1u << 31, 4).status().message(),
            "CBG offset out of bounds");
}

using TwoByteCase = classic_test::RecordCase;

class ClassicTwoByte : public testing::TestWithParam<TwoByteCase> {};

// A case gives the flags byte, the setup block and the move bytes, then the expected moves and
// issues as text.
TEST_P(ClassicTwoByte, Decodes) { classic_test::expect_decodes_as_written(GetParam()); }

// In the issue texts the second number counts the moves read so far and the third is the position
// in the move bytes. For trailing_bytes the first is the number of bytes left: "2 1 4" means two
// bytes left at position 4 after one move. A word that cannot be played stops the reading but
// keeps the moves before it, so EmptyFromSquare still yields e2e4.
INSTANTIATE_TEST_SUITE_P(
    Words, ClassicTwoByte,
    testing::Values(
        TwoByteCase{"EndMarkerAtTopLevel", 0x01, {}, {0xB5, 0x6F, 0x8B, 0x81}, "e2e4 e7e5", ""},
        TwoByteCase{
            "NoEndMarker", 0x01, {}, {0xB5, 0x6F, 0xEC, 0x81}, "e2e4 e7e5", "trailing_bytes 0 2 4"},
        TwoByteCase{"OneByteLeftOver",
                    0x01,
                    {},
                    {0xB5, 0x6F, 0xEC, 0x81, 0x00},
                    "e2e4 e7e5",
                    "trailing_bytes 1 2 4"},
        TwoByteCase{"EmptyFromSquare",
                    0x01,
                    {},
                    {0xB5, 0x6F, 0xA9, 0x31, 0xC2, 0xF3},
                    "e2e4",
                    "piece_not_on_board 2 1 2; trailing_bytes 2 1 4"},
        TwoByteCase{"IllegalMove",
                    0x01,
                    {},
                    {0xEB, 0x1C, 0xC1, 0xF2},
                    "",
                    "illegal_move 33 0 0; trailing_bytes 2 0 2"},
        TwoByteCase{"SquaresTradePlacesInMode3", 0x43, kSetupKQk, {0x32, 0xAD}, "d5b5", ""},
        TwoByteCase{"KingToGFileCastles", 0x41, kSetupCastles, {0x21, 0xC1}, "e1h1", ""},
        TwoByteCase{"KingToCFileCastles", 0x41, kSetupCastles, {0x59, 0xC1}, "e1a1", ""},
        TwoByteCase{"LinesReordered",
                    0x05,
                    {},
                    {0x28, 0x1D, 0xDE, 0x7C, 0x56, 0xEF, 0xDE, 0x67},
                    "e2e4 ( d2d4 d7d5 ) e7e5",
                    ""},
        TwoByteCase{"NoMoves", 0x01, {}, {}, "", "trailing_bytes 0 0 0"}),
    classic_test::record_case_name);

TEST(ClassicTwoByteWords, PromotionBitsAndNullMoves) {
  const std::vector<uint8_t> pawn =
      test::setup_block_bytes(board_of("7k/P7/8/8/8/8/8/4K3 w - - 0 1"));
  Result<DecodedGame> g = decode(record(0x41, pawn, {0xD8, 0xB4}));
  ASSERT_TRUE(g) << g.status().message();
  EXPECT_EQ(items_text(g->moves), "a7a8n");

  const std::vector<uint8_t> check =
      test::setup_block_bytes(board_of("4k3/8/8/4Q3/8/8/8/4K3 b - - 0 1"));
  // Giving up the move while in check would leave the king to be taken, so such a word is an error
  // unless it also ends the line.
  EXPECT_EQ(decode(record(0x41, check, {0xA8, 0xA8})).status().message(),
            "Null move not allowed (in check)");
  // In check, a null word with the end bit only ends the line (here: the game).
  Result<DecodedGame> ended = decode(record(0x41, check, {0x28, 0xA8, 0xB5, 0x6F}));
  ASSERT_TRUE(ended);
  // The end also stops the reading: the two bytes behind it would be e2e4 in a game from the start
  // position, yet they give neither a move nor a trailing_bytes issue.
  EXPECT_EQ(items_text(ended->moves), "");
  EXPECT_EQ(issues_text(ended->issues), "");
  // Not in check: a null move.
  const std::vector<uint8_t> quiet =
      test::setup_block_bytes(board_of("4k3/8/8/8/8/8/8/4K3 b - - 0 1"));
  // The same two bytes as above, where they only ended the line. Whether they also stand for a
  // move depends on the position alone.
  Result<DecodedGame> passed = decode(record(0x41, quiet, {0x28, 0xA8}));
  ASSERT_TRUE(passed);
  EXPECT_EQ(items_text(passed->moves), "--");
  // The start board must stay as the setup gave it; playing the null move may not change its side
  // to move.
  EXPECT_EQ(passed->start.side_to_move(), chess::kBlack);
}

TEST(ClassicTwoByteWords, AnnotationKeysCountPliesInStreamOrder) {
  Result<DecodedGame> g =
      decode(record(0x05, {}, {0x28, 0x1D, 0xDE, 0x7C, 0x56, 0xEF, 0xDE, 0x67}));
  ASSERT_TRUE(g);
  std::vector<AnnotationKey> keys;
  for (const DecodedMove& m : g->moves) keys.push_back(m.annotation_key);
  // Numbering starts at 1, and the line markers keep 0. The stream holds e2e4 e7e5 d2d4 d7d5,
  // numbered 1 to 4; reordering then moves d2d4 and d7d5 ahead of e7e5, and the keys travel with
  // their moves. Numbering after the reordering would attach annotations to the wrong moves.
  EXPECT_EQ(keys, (std::vector<AnnotationKey>{1, 0, 3, 4, 0, 2}));
}

DecodedMove item(DecodedMoveTag tag, AnnotationKey key = 0) {
  DecodedMove m;
  m.tag = tag;
  m.annotation_key = key;
  return m;
}

// Items named by their keys: 'a'.. moves, '(' and ')' markers.
std::vector<DecodedMove> items_of(const std::string& s) {
  // The character code serves as the key, so names_of can turn the result back into a string.
  // Markers carry key 0 and are told apart by their tag.
  std::vector<DecodedMove> out;
  for (char c : s) {
    if (c == '(') out.push_back(item(DecodedMoveTag::begin_variation));
    else if (c == ')') out.push_back(item(DecodedMoveTag::end_variation));
    else out.push_back(item(DecodedMoveTag::move, static_cast<AnnotationKey>(c)));
  }
  return out;
}

std::string names_of(const std::vector<DecodedMove>& items) {
  std::string out;
  for (const DecodedMove& m : items) {
    if (m.tag == DecodedMoveTag::begin_variation) out += '(';
    else if (m.tag == DecodedMoveTag::end_variation) out += ')';
    else out += static_cast<char>(m.annotation_key);
  }
  return out;
}

// In the stream the first bracketed block is the main line, and what follows it are the
// alternatives to its first move. The output wants the main move first, then the alternatives in
// brackets, then the rest of the main line. So "(ab)cd" gives a, then (cd), then b. In
// "(a(bc)de)fg" the same rule applies twice: fg replaces a, and de replaces b.
TEST(ClassicOrderVariations, StreamOrderToBuilderOrder) {
  const std::pair<const char*, const char*> cases[] = {
      {"abc", "abc"},
      {"(ab)cd", "a(cd)b"},            // e4 e5 | d4 d5
      {"(ab)(cd)ef", "a(cd)(ef)b"},    // three alternatives
      {"(a(bc)de)fg", "a(fg)b(de)c"},  // nested in the main continuation
      {"x(ab)c", "xa(c)b"},            // moves before the first branch
      {"()ab", "ab"},                  // empty first block: the next run takes its place
      {"()(ab)c", "ab(c)"},
      {"()()ab", "(ab)"},  // ... later runs bracketed
      {"(ab", "ab"},       // an unclosed block runs to the end
      {"(a(b", "ab"},
      {"((ab)c)d", "a(c)b(d)"},  // a block opening with a block (never written)
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(names_of(order_variations(items_of(in))), out) << in;
}

TEST(ClassicOrderVariations, DeepNestingNeedsNoCallDepth) {
  // 200,000 nested blocks would overflow a recursive walk.
  std::string in;
  // The blocks stay open and nothing follows them, so no move has an alternative. The 400,000
  // items therefore shrink to 200,000 moves without a marker.
  for (int k = 0; k < 200000; ++k) in += "(a";
  const std::vector<DecodedMove> out = order_variations(items_of(in));
  EXPECT_EQ(out.size(), 200000u);
  for (const DecodedMove& m : out) EXPECT_EQ(m.tag, DecodedMoveTag::move);
}

}  // namespace
}  // namespace tavrik::chessbase

namespace tavrik::chessbase {
namespace {

// The writer gives the hand-written byte strings the readers are anchored on.
TEST(ClassicWriterBytes, MatchTheHandWrittenStrings) {
  // These strings also feed the decoding tests. Checking the writer against them keeps writer and
  // reader from agreeing on a shared mistake in the round trips elsewhere.
  struct Case {
    int mode;
    const char* game;
    bool end_marker;
    std::vector<uint8_t> bytes;
  };
  // The end marker costs nothing in the two-byte modes, where it changes the last word (EC becomes
  // 8B), but takes a byte of its own in the one-byte modes: mode 4 needs three bytes for two
  // moves. Lines add no bytes in mode 5 either, as four moves take eight bytes. The last two cases
  // move pawn 0, which is the a-pawn in mode 0 and the h-pawn in mode 2.
  const Case cases[] = {
      {1, "e2e4 e7e5", true, {0xB5, 0x6F, 0x8B, 0x81}},
      {1, "e2e4 e7e5", false, {0xB5, 0x6F, 0xEC, 0x81}},
      {5, "e2e4 ( d2d4 d7d5 ) e7e5", true, {0x28, 0x1D, 0xDE, 0x7C, 0x56, 0xEF, 0xDE, 0x67}},
      {0, "e2e4 e7e5", false, {0xFF, 0x00}},
      {4, "e2e4 e7e5", true, {0xF1, 0x2E, 0x58}},
      {0, "a2a3", true, {0x2D, 0x0D}},
      {2, "h2h3", true, {0x3C, 0x5D}},
  };
  for (const Case& c : cases) {
    test::CbgWriteOptions options;
    options.mode = c.mode;
    options.end_marker = c.end_marker;
    // Only the move bytes are made here, without the record head, so they compare directly with
    // the strings.
    const auto bytes =
        test::encode_cbg_moves(test::game_items(c.game), chess::Board::startpos(), options);
    // Must stop the test on failure, because the next line dereferences the result.
    ASSERT_TRUE(bytes) << c.game;
    EXPECT_EQ(*bytes, c.bytes) << "mode " << c.mode << ": " << c.game;
  }
}

}  // namespace
}  // namespace tavrik::chessbase
