// Polyglot keys and book moves: the format's published vectors and the rules behind them.
#include <gtest/gtest.h>

#include <cstdint>

#include "chess/board.h"
#include "game_test_support.h"
#include "polyglot/polyglot.h"

namespace tavrik {
namespace {

using chess::Board;
using chess::CastlingMode;
using testing::board_from_fen;
using testing::play_line;
using testing::raw_move;

TEST(PolyglotKey, PublishedTestVectors) {
  struct {
    const char* line;
    uint64_t key;
  } cases[] = {
      {"", 0x463B96181691FC9C},
      {"e2e4", 0x823C9B50FD114196},
      {"e2e4 d7d5", 0x0756B94461C50FB0},
      {"e2e4 d7d5 e4e5", 0x662FAFB965DB29D4},
      {"e2e4 d7d5 e4e5 f7f5", 0x22A48B5A8E47FF78},  // en-passant file f counts
      {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652A607CA3F242C1},
      {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00FDD303C946BDD9},
      {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3C8123EA7B067637},
      {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5C3F9B829B279560},
  };
  for (const auto& c : cases)
    EXPECT_EQ(polyglot_key(play_line(Board::startpos(), c.line)), c.key) << c.line;
}

TEST(PolyglotKey, EnPassantCountsWithAPawnBesideEvenWhenPinned) {
  // (After e2e4 no black pawn stands beside e4 and the published vector holds no en-passant
  // value.) Here the d4 pawn may not take on e3, pinned by the rook on a4; the file counts.
  const Board pinned = board_from_fen("8/8/8/8/R2pP2k/8/8/4K3 b - e3 0 1");
  const Board same = board_from_fen("8/8/8/8/R2pP2k/8/8/4K3 b - - 0 1");
  ASSERT_EQ(pinned.ep_file(), 4);
  EXPECT_NE(polyglot_key(pinned), polyglot_key(same));
  // The value of the file does not depend on the side to move or the position.
  const Board white = board_from_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  const Board white_same = board_from_fen("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1");
  const Board black = board_from_fen("4k3/8/8/8/2Pp4/8/8/4K3 b - c3 0 1");
  const Board black_same = board_from_fen("4k3/8/8/8/2Pp4/8/8/4K3 b - - 0 1");
  const Board black_d = board_from_fen("4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1");
  const Board black_d_same = board_from_fen("4k3/8/8/8/3Pp3/8/8/4K3 b - - 0 1");
  EXPECT_EQ(polyglot_key(white) ^ polyglot_key(white_same),
            polyglot_key(black_d) ^ polyglot_key(black_d_same));
  EXPECT_NE(polyglot_key(black) ^ polyglot_key(black_same),
            polyglot_key(black_d) ^ polyglot_key(black_d_same));
}

TEST(PolyglotKey, CastlingRightsCountByWingWhateverTheRookFile) {
  const Board all = board_from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  const char* rights[] = {"Qkq", "Kkq", "KQq", "KQk"};
  uint64_t wing_values[4];
  for (int i = 0; i < 4; ++i) {
    const Board less =
        board_from_fen(std::string("r3k2r/8/8/8/8/8/8/R3K2R w ") + rights[i] + " - 0 1");
    wing_values[i] = polyglot_key(all) ^ polyglot_key(less);
    EXPECT_NE(wing_values[i], 0u);
    for (int j = 0; j < i; ++j) EXPECT_NE(wing_values[i], wing_values[j]);
  }
  // The value of a wing does not depend on the rest of the position.
  const Board other = board_from_fen("r3k2r/pp6/8/3q4/8/8/6PP/R3K2R b KQkq - 0 1");
  const Board other_less = board_from_fen("r3k2r/pp6/8/3q4/8/8/6PP/R3K2R b Qkq - 0 1");
  EXPECT_EQ(polyglot_key(other) ^ polyglot_key(other_less), wing_values[0]);
  // Chess960: rooks on b and g, king on d; the wings alone count.
  const Board c960 =
      board_from_fen("1r1k2r1/8/8/8/8/8/8/1R1K2R1 w BGbg - 0 1", CastlingMode::kChess960);
  const Board c960_none =
      board_from_fen("1r1k2r1/8/8/8/8/8/8/1R1K2R1 w - - 0 1", CastlingMode::kChess960);
  const Board none = board_from_fen("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
  EXPECT_EQ(polyglot_key(c960) ^ polyglot_key(c960_none), polyglot_key(all) ^ polyglot_key(none));
}

TEST(PolyglotMove, BoardSquaresAndPromotionPiece) {
  EXPECT_EQ(polyglot_move(raw_move("e7e8q")), 0x4D3C);
  EXPECT_EQ(polyglot_move(raw_move("g1f3")), 0x0195);
  EXPECT_EQ(polyglot_move(raw_move("e7e8n")), 60 + 64 * 52 + 4096 * 1);
  EXPECT_EQ(polyglot_move(raw_move("a2a1r")), 0 + 64 * 8 + 4096 * 3);
  EXPECT_EQ(polyglot_move(raw_move("e1h1")), 7 + 64 * 4);  // castling stays king takes rook
  EXPECT_EQ(polyglot_move(raw_move("e8a8")), 56 + 64 * 60);
}

}  // namespace
}  // namespace tavrik
