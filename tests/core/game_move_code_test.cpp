// Move codes: the stored examples through the builder, and decoding edge cases.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "chess/board.h"
#include "game/game_builder.h"
#include "game/move_code.h"
#include "game_test_support.h"

namespace tavrik {
namespace {

using chess::Board;
using chess::CastlingMode;
using chess::Move;
using testing::board_from_fen;
using testing::find_move;
using testing::raw_move;

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct CodeCase {
  const char* fen;
  const char* move;  // coordinate text, castling king-takes-rook
  MoveCode code;
};

// The code the builder stores for one move played from the given position.
MoveCode built_code(const Board& start, Move move) {
  GameBuilder builder(start);
  EXPECT_TRUE(builder.play_move(move).is_ok());
  BuiltGame game = std::move(builder).finish();
  EXPECT_EQ(game.moves.size(), 1u);
  return game.moves.empty() ? 0 : game.moves[0];
}

TEST(MoveCode, StoredExamplesEncodeAndDecodeBack) {
  const CodeCase cases[] = {
      {kStart, "e2e4", 0x0D24},
      {kStart, "g1f3", 0x0FAD},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", 0x3F3E},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", 0x3102},
      {"8/4P3/5k2/8/8/8/8/4K3 w - - 0 1", "e7e8n", 0x7304},  // knight checks f6
      {"7k/5P2/6K1/8/8/8/8/8 w - - 0 1", "f7f8r", 0x9345},   // rook mates on h8
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    const Board b = board_from_fen(c.fen);
    const std::optional<Move> m = find_move(b, c.move);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(built_code(b, *m), c.code);
    EXPECT_EQ(decode_move_code(b, c.code), m);
  }
}

TEST(MoveCode, PackingHelperUsesTopDownSquares) {
  EXPECT_EQ(make_move_code(12, 28, 0, MoveStatus::kNone), 0x0D24);
  EXPECT_EQ(make_move_code(53, 61, 1, MoveStatus::kMate), 0x9345);
  EXPECT_EQ(move_status_of(0x9345), MoveStatus::kMate);
  EXPECT_EQ(move_status_of(0x7304), MoveStatus::kCheck);
}

TEST(MoveCode, CastlingDecodesOnlyWithTheRight) {
  const Board with = board_from_fen("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  const Board without = board_from_fen("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
  EXPECT_EQ(decode_move_code(with, 0x3F3E), raw_move("e1h1"));
  EXPECT_EQ(decode_move_code(without, 0x3F3E), std::nullopt);
  // Status bits are not read.
  EXPECT_EQ(decode_move_code(with, 0x3F3E | 0xC000), raw_move("e1h1"));
}

TEST(MoveCode, Chess960CastlingTakesTheRookFromTheRights) {
  // King b1, rook a1: castling towards a is stored as b1-c1 and must come back as b1-a1.
  const Board b = board_from_fen("6k1/8/8/8/8/8/8/RK6 w A - 0 1", CastlingMode::kChess960);
  const MoveCode code =
      make_move_code(chess::make_square(1, 0), chess::make_square(2, 0), 3, MoveStatus::kNone);
  EXPECT_EQ(decode_move_code(b, code), raw_move("b1a1"));

  // The builder stores the king-takes-rook move in exactly that form.
  EXPECT_EQ(built_code(b, raw_move("b1a1")), code);

  // King f1 castling towards h with the rook on g1: stored as f1-g1.
  const Board h = board_from_fen("k7/8/8/8/8/8/8/5KR1 w G - 0 1", CastlingMode::kChess960);
  const MoveCode hcode = built_code(h, raw_move("f1g1"));
  EXPECT_EQ(hcode, make_move_code(5, 6, 3, MoveStatus::kNone));
  EXPECT_EQ(decode_move_code(h, hcode), raw_move("f1g1"));
}

TEST(MoveCode, PromotionFieldMeaningDependsOnThePiece) {
  const Board pawn = board_from_fen("8/4P3/8/8/8/2k5/8/4K3 w - - 0 1");
  struct {
    unsigned field;
    chess::PieceKind kind;
  } promos[] = {{0, chess::kQueen}, {1, chess::kRook}, {2, chess::kBishop}, {3, chess::kKnight}};
  for (const auto& p : promos) {
    const MoveCode code = make_move_code(52, 60, p.field, MoveStatus::kNone);
    EXPECT_EQ(decode_move_code(pawn, code), (Move{52, 60, p.kind})) << p.field;
  }
  // A knight move with field 3 is the plain knight move.
  const Board start = board_from_fen(kStart);
  EXPECT_EQ(decode_move_code(start, 0x3FAD), raw_move("g1f3"));
  // A non-castling king move ignores the field off the back ranks.
  const Board king = board_from_fen("4k3/8/8/8/8/4K3/8/8 w - - 0 1");
  EXPECT_EQ(decode_move_code(king, make_move_code(20, 28, 2, MoveStatus::kNone)), raw_move("e3e4"));
  // A black pawn promoting on the first rank.
  const Board black = board_from_fen("4k3/8/8/8/8/8/3p4/K7 b - - 0 1");
  EXPECT_EQ(decode_move_code(black, make_move_code(11, 3, 2, MoveStatus::kNone)),
            (Move{11, 3, chess::kBishop}));
}

TEST(MoveCode, CodesThatNameNoLegalMoveDecodeToNothing) {
  const Board start = board_from_fen(kStart);
  EXPECT_EQ(decode_move_code(start, make_move_code(20, 28, 0, MoveStatus::kNone)),
            std::nullopt);  // e3 empty
  EXPECT_EQ(decode_move_code(start, make_move_code(12, 36, 0, MoveStatus::kNone)),
            std::nullopt);  // e2-e5
  EXPECT_EQ(decode_move_code(start, make_move_code(52, 44, 0, MoveStatus::kNone)),
            std::nullopt);                                   // black's turn
  EXPECT_EQ(decode_move_code(start, 0x3F3E), std::nullopt);  // castling through pieces
}

TEST(MoveCode, WholeWordCodesAreNeverMoves) {
  // With the king on h1 and a castle right towards a, the bits of 0xFFFF (h1-h1, field 3)
  // and 0xFFFD (h1-f1, field 3) would otherwise read as castling.
  const Board b = board_from_fen("6k1/8/8/8/8/8/8/R6K w A - 0 1", CastlingMode::kChess960);
  ASSERT_EQ(b.castle_file(chess::kWhite, chess::Wing::kA), 0);
  for (const MoveCode code : {NULL_MOVE_CODE, VARIATION_START_CODE, VARIATION_END_CODE}) {
    EXPECT_EQ(decode_move_code(b, code), std::nullopt) << std::hex << code;
    EXPECT_EQ(decode_move_code(board_from_fen(kStart), code), std::nullopt) << std::hex << code;
  }
}

TEST(MoveCode, StatusOfPosition) {
  struct {
    const char* fen;
    MoveStatus status;
  } cases[] = {
      {kStart, MoveStatus::kNone},
      {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", MoveStatus::kCheck},
      {"7k/5R2/6K1/8/8/8/8/5r2 b - - 0 1", MoveStatus::kNone},
      {"5R1k/8/6K1/8/8/8/8/8 b - - 0 1", MoveStatus::kMate},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", MoveStatus::kStalemate},
  };
  for (const auto& c : cases)
    EXPECT_EQ(status_of_position(board_from_fen(c.fen)), c.status) << c.fen;
}

}  // namespace
}  // namespace tavrik
