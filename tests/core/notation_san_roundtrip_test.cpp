// Every legal move of every position in small perft trees, written as SAN and read back,
// must give the same move: the writer's disambiguation and the reader's tie-break agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notation/san_reader.h"
#include "notation/san_writer.h"
#include "notation_test_util.h"

namespace tavrik {
namespace {

MoveStatus status_after(const chess::Board& after) {
  if (after.in_check()) return after.has_legal_move() ? MoveStatus::kCheck : MoveStatus::kMate;
  return after.has_legal_move() ? MoveStatus::kNone : MoveStatus::kStalemate;
}

// Walks the tree to `depth` plies with an explicit stack; returns the moves checked.
uint64_t check_tree(const chess::Board& root, int depth) {
  struct Node {
    chess::Board board;
    int depth;
  };
  std::vector<Node> stack{{root, depth}};
  uint64_t checked = 0;
  std::string san;
  while (!stack.empty()) {
    const Node node = stack.back();
    stack.pop_back();
    chess::MoveList moves;
    node.board.legal_moves(moves);
    for (const chess::Move m : moves) {
      chess::Board after = node.board;
      after.play(m);
      san.clear();
      EXPECT_TRUE(move_to_san(node.board, m, status_after(after), san));
      const std::optional<chess::Move> back = san_to_move(node.board, san);
      if (!back || *back != m) {
        ADD_FAILURE() << node.board.fen() << ": " << chess::Board::uci(m) << " written as "
                      << san << " reads back as "
                      << (back ? chess::Board::uci(*back) : std::string("nothing"));
      }
      ++checked;
      if (node.depth > 1) stack.push_back({after, node.depth - 1});
    }
  }
  return checked;
}

TEST(SanRoundTrip, PerftTreesToDepthThree) {
  struct Root {
    std::string_view fen;
    uint64_t moves;  // legal moves at plies 1..3 together
  };
  const Root roots[] = {
      {testing::kStartFen, 20 + 400 + 8902},
      {testing::kKiwipeteFen, 48 + 2039 + 97862},
      // Chess960 with open back ranks: both castlings at once, king beside a corner rook.
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", 0},
      {"rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w EAea - 0 1", 0},
  };
  for (const Root& r : roots) {
    const uint64_t checked = check_tree(testing::board_of(r.fen), 3);
    if (r.moves) {
      EXPECT_EQ(checked, r.moves) << r.fen;
    }
    EXPECT_GT(checked, 1000u) << r.fen;
  }
}

// Positions rich in promotions, en passant and ambiguity, to depth 2.
TEST(SanRoundTrip, PromotionsAndAmbiguities) {
  const std::string_view fens[] = {
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "4k3/8/8/8/8/Q1Q5/8/Q1Q1K3 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "4k3/1N3N2/8/1N3N2/8/8/8/4K3 w - - 0 1",
  };
  for (std::string_view fen : fens) check_tree(testing::board_of(fen), 2);
}

}  // namespace
}  // namespace tavrik
