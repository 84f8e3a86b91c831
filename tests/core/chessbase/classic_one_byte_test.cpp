// The one-byte move encoding: opcodes, numbered pieces and their renumbering, escapes,
// anchored on byte strings written out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "chessbase/classic/cbg_game.h"
#include "chessbase/classic/piece_slots.h"
#include "core/chessbase/classic_test_util.h"
#include "support/chessbase/classic_game_writer.h"

namespace tavrik::chessbase {
namespace {

using classic_test::decode;
using classic_test::issues_text;
using classic_test::items_text;
using classic_test::record;

chess::Board board_of(const char* fen) {
  return *chess::Board::from_fen(fen, chess::CastlingMode::kStandard).board;
}
std::vector<uint8_t> setup_of(const char* fen) { return test::setup_block_bytes(board_of(fen)); }

// White: king e1, knight h1; black: king e8.
const std::vector<uint8_t> kSetupKNk = {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x88, 0x19,
                                        0x00, 0x00, 0x98, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// White: king e1, rooks a1 and h1, both castlings; black: king e8.
const std::vector<uint8_t> kSetupCastles = {
    0x00, 0x00, 0x03, 0x01, 0xA8, 0x00, 0x00, 0x00, 0x08, 0x81, 0x90, 0x00, 0x0A, 0x80,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// White: king e1; black: king e8, rook h8, short castling; black to move.
const std::vector<uint8_t> kSetupBlackCastles = {
    0x00, 0x10, 0x08, 0x01, 0x00, 0x00, 0x00, 0x00, 0x88, 0x19, 0x00, 0x00, 0x01, 0xD0,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

using OneByteCase = classic_test::RecordCase;

class ClassicOneByte : public testing::TestWithParam<OneByteCase> {};

TEST_P(ClassicOneByte, Decodes) { classic_test::expect_decodes_as_written(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Opcodes, ClassicOneByte,
    testing::Values(
        // e4 e5 without the closing 255.
        OneByteCase{
            "EndsWithoutEndMarker", 0x00, {}, {0xFF, 0x00}, "e2e4 e7e5", "trailing_bytes 0 2 2"},
        // 236 between the moves leaves the counter alone.
        OneByteCase{"IgnoredOpcode", 0x00, {}, {0xFF, 0xA0, 0x00, 0x0E}, "e2e4 e7e5", ""},
        OneByteCase{
            "UnknownOpcode", 0x00, {}, {0x65, 0xFF, 0x0D}, "e2e4", "unknown_opcode 240 0 0"},
        // Mode 4 takes the counter off after the lookup.
        OneByteCase{"CounterAfterLookup", 0x04, {}, {0xF1, 0x2E, 0x58}, "e2e4 e7e5", ""},
        // Pawn 0 one step: numbered from a2 in mode 0, from h2 in mode 2.
        OneByteCase{"PawnsFromA2", 0x00, {}, {0x2D, 0x0D}, "a2a3", ""},
        OneByteCase{"PawnsFromH2", 0x02, {}, {0x3C, 0x5D}, "h2h3", ""},
        // Escaped words with from = to: g1 (48) castles short, e1 (32) long, for either side.
        OneByteCase{"EscapeShortCastle", 0x40, kSetupCastles, {0x29, 0xB8, 0x26, 0x0D}, "e1h1", ""},
        OneByteCase{"EscapeLongCastle", 0x40, kSetupCastles, {0x29, 0x47, 0xA7, 0x0D}, "e1a1", ""},
        OneByteCase{"EscapeShortCastleBlack",
                    0x40,
                    kSetupBlackCastles,
                    {0x29, 0xB8, 0x26, 0x0D},
                    "e8h8",
                    ""},
        // Rook 2 does not exist at the start: the moves so far stay, the rest is left.
        OneByteCase{"MissingPieceAtTopLevel",
                    0x00,
                    {},
                    {0x81, 0x00, 0x0E},
                    "",
                    "piece_not_on_board 199 0 0; trailing_bytes 2 0 1"}),
    classic_test::record_case_name);

TEST(ClassicOneByteFailures, Texts) {
  // Knight 0 on h1, step 0 (+17) leaves the board.
  EXPECT_EQ(decode(record(0x40, kSetupKNk, {0x58})).status().message(), "Invalid knight to sqi");
  // e4, then inside a line black's rook 2.
  EXPECT_EQ(decode(record(0x00, {}, {0xFF, 0xDD, 0x82, 0x0E, 0x0E})).status().message(),
            "Piece not on board: Rook #2 (white=false, opcode=199)");
  // Escape cut short.
  EXPECT_EQ(
      decode(record(0x00, {}, {test::encode_cbg_byte(0, kOpEscape, 0), 0x00})).status().message(),
      "Two-byte move truncated");
  // A null move in check.
  EXPECT_EQ(decode(record(0x40, setup_of("4k3/8/8/4Q3/8/8/8/4K3 b - - 0 1"),
                          {test::encode_cbg_byte(0, 0, 0)}))
                .status()
                .message(),
            "Null move not allowed (in check)");
}

// One opcode or escape in mode 0 at counter 0.
std::vector<uint8_t> op(uint8_t v) { return {test::encode_cbg_byte(0, v, 0)}; }
std::vector<uint8_t> escape(int from, int to, int promo_bits = 0) {
  const auto w = static_cast<uint16_t>(from | to << 6 | promo_bits << 12);
  return {test::encode_cbg_byte(0, kOpEscape, 0),
          test::encode_cbg_byte(0, static_cast<uint8_t>(w >> 8), 0),
          test::encode_cbg_byte(0, static_cast<uint8_t>(w & 255), 0)};
}

TEST(ClassicOneByteFailures, MoveTextsNameTheMove) {
  // A pawn blocked by a pawn.
  const std::string pawn =
      decode(record(0x40, setup_of("4k3/8/8/8/8/4p3/4P3/4K3 w - - 0 1"), op(111)))
          .status()
          .message();
  EXPECT_EQ(pawn.rfind("Illegal pawn move e2e3: ", 0), 0u) << pawn;
  const std::string slider =
      decode(record(0x00, {}, op(39))).status().message();  // rook a1 up: own pawn
  EXPECT_EQ(slider.rfind("Illegal slider move a1a2 (from cb 0 to cb 1): ", 0), 0u) << slider;
  const std::string empty = decode(record(0x00, {}, escape(2, 3))).status().message();
  EXPECT_EQ(empty, "No piece at from square a3 (sqi 2)");
  const std::string two = decode(record(0x00, {}, escape(1, 4))).status().message();  // a2a5
  EXPECT_EQ(two.rfind("Illegal two-byte move a2a5: ", 0), 0u) << two;
  EXPECT_EQ(decode(record(0x00, {}, escape(48, 48)))
                .status()
                .message()
                .rfind("Chess960 castle e1h1: ", 0),
            0u);
  EXPECT_EQ(decode(record(0x40, setup_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), escape(48, 48)))
                .status()
                .message(),
            "No short castle right");
  EXPECT_EQ(decode(record(0x40, setup_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), escape(16, 16)))
                .status()
                .message(),
            "No long castle right");
  EXPECT_EQ(
      decode(record(0x40, setup_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), op(9))).status().message(),
      "O-O but no short castle right");
  EXPECT_EQ(
      decode(record(0x40, setup_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), op(10))).status().message(),
      "O-O-O but no long castle right");
  EXPECT_EQ(decode(record(0x00, {}, op(9))).status().message().rfind("Illegal O-O: ", 0), 0u);
  // The white king on a8 would step to b1 (+1 wraps across files): inside 0-63, so illegal.
  const std::string king =
      decode(record(0x40, setup_of("K6k/8/8/8/8/8/8/8 w - - 0 1"), op(1))).status().message();
  EXPECT_EQ(king.rfind("Illegal king move a8b1: ", 0), 0u) << king;
  // The white king on h8 stepping up leaves the board.
  EXPECT_EQ(decode(record(0x40, setup_of("k6K/8/8/8/8/8/8/8 w - - 0 1"), op(1))).status().message(),
            "Invalid king to sqi");
}

TEST(ClassicOneByteEscapes, PromotionsAndEnPassant) {
  const std::vector<uint8_t> pawn = setup_of("7k/P7/8/8/8/8/8/4K3 w - - 0 1");
  struct Case {
    int bits;
    const char* text;
  };
  for (const Case c : {Case{0, "a7a8q"}, Case{1, "a7a8r"}, Case{2, "a7a8b"}, Case{3, "a7a8n"},
                       Case{4, "a7a8q"}, Case{12, "a7a8q"}}) {
    Result<DecodedGame> g = decode(record(0x40, pawn, escape(6, 7, c.bits)));
    ASSERT_TRUE(g) << g.status().message();
    EXPECT_EQ(items_text(g->moves), c.text) << c.bits;
  }
  // A one-byte pawn capture onto the empty square behind a pushed pawn takes en passant.
  const std::vector<uint8_t> ep = setup_of("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  Result<DecodedGame> g =
      decode(record(0x40, ep, {test::encode_cbg_byte(0, 111 + 3, 0)}));  // pawn 0, -7
  ASSERT_TRUE(g) << g.status().message();
  EXPECT_EQ(items_text(g->moves), "e5d6");
  EXPECT_EQ(g->issues.size(), 1u);  // no closing 255
}

SlotMove capture(CbPiece kind, bool white, int from, int to, CbPiece victim) {
  SlotMove m;
  m.kind = kind;
  m.white = white;
  m.from = from;
  m.to = to;
  m.captured = victim;
  m.captured_sqi = to;
  return m;
}

TEST(ClassicPieceSlots, StartNumbering) {
  const PieceSlots up = initial_piece_slots(chess::Board::startpos(), false);
  EXPECT_EQ(up[41], 32);  // white king e1
  EXPECT_EQ((std::vector<int>{up[35], up[36], up[37]}),
            (std::vector<int>{0, 56, -1}));  // rooks a1, h1
  EXPECT_EQ(up[21], 1);                      // pawn 0 on a2
  EXPECT_EQ(up[28], 57);                     // pawn 7 on h2
  EXPECT_EQ(up[13], 6);                      // black pawn 0 on a7
  const PieceSlots down = initial_piece_slots(chess::Board::startpos(), true);
  EXPECT_EQ(down[21], 57);  // pawn 0 on h2
  EXPECT_EQ(down[28], 1);
  EXPECT_EQ(down[35], 56);
}

TEST(ClassicPieceSlots, CapturesRenumberAllButPawns) {
  PieceSlots s = initial_piece_slots(chess::Board::startpos(), false);
  // A black piece takes white's rook 0 on a1: rook 1 (h1) becomes rook 0.
  update_piece_slots(s, capture(CbPiece::kQueen, false, 31, 0, CbPiece::kRook));
  EXPECT_EQ(s[35], 56);
  EXPECT_EQ(s[36], -1);
  EXPECT_EQ(find_piece_slot(s, CbPiece::kRook, true, 56), 0);
  // Taking white's pawn 2 (c2) leaves a hole: pawn 3 keeps its number.
  update_piece_slots(s, capture(CbPiece::kQueen, false, 0, 17, CbPiece::kPawn));
  EXPECT_EQ(s[23], -1);
  EXPECT_EQ(s[24], 25);
  EXPECT_EQ(find_piece_slot(s, CbPiece::kPawn, true, 25), 3);
}

TEST(ClassicPieceSlots, PromotedQueensTakeFreeSlots) {
  PieceSlots s = initial_piece_slots(chess::Board::startpos(), false);
  EXPECT_EQ(s[38], 24);  // queen d1
  const int files[3] = {0, 1, 2};
  for (int k = 0; k < 3; ++k) {
    SlotMove m;
    m.kind = CbPiece::kPawn;
    m.white = true;
    m.from = files[k] * 8 + 6;
    m.to = files[k] * 8 + 7;
    m.promotion = CbPiece::kQueen;
    s[21 + k] = m.from;  // the pawn stands on the seventh rank
    update_piece_slots(s, m);
    EXPECT_EQ(s[21 + k], -1);
  }
  EXPECT_EQ(s[39], 7);                                           // a8
  EXPECT_EQ(s[40], 15);                                          // b8
  EXPECT_EQ(find_piece_slot(s, CbPiece::kQueen, true, 23), -1);  // c8: no number left
}

TEST(ClassicPieceSlots, CastlingMovesKingAndRook) {
  PieceSlots s = initial_piece_slots(board_of("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1"), false);
  SlotMove m;
  m.kind = CbPiece::kKing;
  m.white = true;
  m.from = 32;
  m.to = 48;
  m.rook_from = 56;
  m.rook_to = 40;
  update_piece_slots(s, m);
  EXPECT_EQ(s[41], 48);
  EXPECT_EQ((std::vector<int>{s[35], s[36]}), (std::vector<int>{0, 40}));
}

}  // namespace
}  // namespace tavrik::chessbase
