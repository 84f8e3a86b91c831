// GameBuilder: move list, ids, annotation rows and summary values for scripted games.
#include "game/game_builder.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "game/move_code.h"
#include "game_test_support.h"

namespace tavrik {
namespace {

using chess::Board;
using testing::board_from_fen;
using testing::raw_move;

// Drives a builder with a script of blank-separated events: a coordinate move, "(" and ")"
// for variation boundaries, "--" for a null move, "c:TEXT" a comment, "s:TEXT" a starting
// comment (with "s:" alone an empty one), "$N" a NAG.
BuiltGame build(const std::string& script, const Board& start = Board::startpos()) {
  GameBuilder b(start);
  std::istringstream in(script);
  std::string t;
  while (in >> t) {
    if (t == "(") {
      b.begin_variation();
    } else if (t == ")") {
      b.end_variation();
    } else if (t == "--") {
      b.play_null_move();
    } else if (t.rfind("c:", 0) == 0) {
      b.add_comment(t.substr(2));
    } else if (t.rfind("s:", 0) == 0) {
      b.add_starting_comment(t.substr(2));
    } else if (t[0] == '$') {
      b.add_nag(static_cast<uint8_t>(std::stoi(t.substr(1))));
    } else {
      const Status played = b.play_move(raw_move(t));
      EXPECT_TRUE(played.is_ok()) << played.message() << ": " << t << " in " << script;
    }
    // The kept checkers must follow every change of the board.
    EXPECT_EQ(b.checkers(), b.board().checkers()) << "after " << t << " in " << script;
  }
  return std::move(b).finish();
}

MoveCode code(const char* uci, MoveStatus status = MoveStatus::kNone) {
  const chess::Move m = raw_move(uci);
  return make_move_code(m.from, m.to, 0, status);
}

// One annotation row written compactly: "id:c=..,s=..,n=1/2".
std::string show(const AnnotationRow& r) {
  std::string out = std::to_string(r.move_id);
  char sep = ':';
  if (r.comment) {
    out.append(1, sep).append("c=").append(*r.comment);
    sep = ',';
  }
  if (r.starting_comment) {
    out.append(1, sep).append("s=").append(*r.starting_comment);
    sep = ',';
  }
  if (r.nags) {
    out.append(1, sep).append("n=");
    for (size_t i = 0; i < r.nags->size(); ++i) {
      if (i) out.append("/");
      out.append(std::to_string((*r.nags)[i]));
    }
  }
  return out;
}

std::vector<std::string> rows(const BuiltGame& g) {
  std::vector<std::string> out;
  for (const AnnotationRow r : g.annotations) out.push_back(show(r));
  return out;
}

using Rows = std::vector<std::string>;
using Codes = std::vector<MoveCode>;
constexpr MoveCode S = VARIATION_START_CODE;
constexpr MoveCode E = VARIATION_END_CODE;
constexpr MoveCode N = NULL_MOVE_CODE;

TEST(GameBuilder, MainLineAndVariationCodesAndCounts) {
  BuiltGame plain = build("e2e4 e7e5 s:end");
  EXPECT_EQ(plain.moves, (Codes{code("e2e4"), code("e7e5")}));
  EXPECT_EQ(rows(plain), (Rows{"2:c=end"}));  // end-of-game id 2
  EXPECT_EQ(plain.main_line_plies, 2u);
  EXPECT_EQ(plain.total_moves, 2u);
  EXPECT_EQ(plain.last_status, MoveStatus::kNone);

  // d2d4 and c2c4 are only legal if each variation starts from the standard position.
  BuiltGame v = build("e2e4 c:a ( d2d4 c:b ) ( c2c4 c:c ) e7e5 c:d s:end");
  EXPECT_EQ(v.moves, (Codes{code("e2e4"), S, code("d2d4"), E, S, code("c2c4"), E, code("e7e5")}));
  // ids: e4 0, d4 1, end 2, c4 3, end 4, e5 5, game end 6.
  EXPECT_EQ(rows(v), (Rows{"0:c=a", "1:c=b", "3:c=c", "5:c=d", "6:c=end"}));
  EXPECT_EQ(v.main_line_plies, 2u);
  EXPECT_EQ(v.total_moves, 4u);

  // Nested variations, and a variation after a variation's own first move.
  BuiltGame nested = build("e2e4 e7e5 ( c7c5 ( e7e6 d2d4 ) g1f3 ( b1c3 ) ) g1f3");
  EXPECT_EQ(nested.moves,
            (Codes{code("e2e4"), code("e7e5"), S, code("c7c5"), S, code("e7e6"), code("d2d4"), E,
                   code("g1f3"), S, code("b1c3"), E, E, code("g1f3")}));
  EXPECT_EQ(nested.main_line_plies, 3u);
  EXPECT_EQ(nested.total_moves, 8u);
}

TEST(GameBuilder, CommentsAndStartingCommentsFindTheirNodes) {
  struct {
    const char* script;
    Rows rows;
  } cases[] = {
      // Before the first move: a starting comment is kept, a comment or NAG is dropped.
      {"s:first c:lost $1 e2e4", {"0:s=first"}},
      {"s:one s:two s: e2e4", {"0:s=one two"}},
      // Comments and NAGs join on the move they follow.
      {"e2e4 c:x c:y $1 $14 e7e5 $2", {"0:c=x y,n=1/14", "1:n=2"}},
      // Last move of a variation: written when the variation closes.
      {"e2e4 ( d2d4 c:in ) e7e5", {"1:c=in"}},
      // A variation holding only a starting comment: the variation end takes it.
      {"e2e4 ( s:only ) e7e5", {"1:c=only"}},
      // A comment right after "(" belongs to the move before the variation.
      {"e2e4 ( c:before d2d4 ) e7e5", {"0:c=before"}},
      // A starting comment inside a variation goes to its first move.
      {"e2e4 ( s:alt d2d4 ) e7e5", {"1:s=alt"}},
      // After the last closing parenthesis: the end-of-game id.
      {"e2e4 ( d2d4 ) s:tail", {"3:c=tail"}},
      // Between two variations: saved in the second one's frame, then to the next move.
      {"e2e4 ( d2d4 ) s:between ( c2c4 ) e7e5", {"5:s=between"}},
      // A starting comment pending when a variation opens waits until it closes.
      {"e2e4 s:held ( d2d4 ) e7e5", {"3:s=held"}},
      // Comment after a variation end annotates the end node.
      {"e2e4 ( d2d4 ) c:after e7e5", {"2:c=after"}},
      // A game without moves: one id (0), the end of the game.
      {"s:empty", {"0:c=empty"}},
      {"c:dropped $3", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(rows(build(c.script)), c.rows) << c.script;
}

TEST(GameBuilder, SetAnnotationReplacesFieldsOfTheCurrentNode) {
  GameBuilder b(Board::startpos());
  b.set_annotation("dropped", std::nullopt, std::nullopt);  // no node yet
  ASSERT_TRUE(b.play_move(raw_move("e2e4")).is_ok());
  b.set_annotation("first", std::string("pre"), std::vector<uint8_t>{1});
  b.set_annotation("second", std::nullopt, std::nullopt);  // comment only; others stay
  b.set_annotation(std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(b.play_move(raw_move("e7e5")).is_ok());
  b.set_annotation(std::nullopt, std::nullopt, std::vector<uint8_t>{4, 5});
  BuiltGame g = std::move(b).finish();
  EXPECT_EQ(rows(g), (Rows{"0:c=second,s=pre,n=1", "1:n=4/5"}));
}

TEST(GameBuilder, NullMoves) {
  // Not in check: a code and an id; counts and status untouched; a variation after it
  // starts from the position before the pass (white to move again).
  BuiltGame g = build("e2e4 -- c:pass ( s:alt e7e5 ) d2d4 s:end");
  EXPECT_EQ(g.moves, (Codes{code("e2e4"), N, S, code("e7e5"), E, code("d2d4")}));
  EXPECT_EQ(rows(g), (Rows{"1:c=pass", "2:s=alt", "5:c=end"}));
  EXPECT_EQ(g.main_line_plies, 2u);
  EXPECT_EQ(g.total_moves, 3u);

  // In check: nothing happens, and the pending starting comment goes to the next move.
  const Board checked = board_from_fen("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
  BuiltGame c = build("s:pending c:kept -- e1e2", checked);
  EXPECT_EQ(c.moves, (Codes{code("e1e2")}));
  EXPECT_EQ(rows(c), (Rows{"0:s=pending"}));  // the comment before any node stays dropped
}

// A frame keeps one board: the one before the last move, which is played again when the
// variation closes. Castling, a capture and a null move come back exactly, also for a
// second variation in a row.
TEST(GameBuilder, ClosingVariationsReplaysTheLastStep) {
  const Board castling = board_from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  BuiltGame g = build("e1h1 ( e1a1 ) ( e1f1 ) a8a7 ( e8a8 ) ( e8d8 ) f1f7", castling);
  EXPECT_EQ(g.main_line_plies, 3u);
  BuiltGame n = build("e2e4 d7d5 e4d5 ( e4e5 ) ( b1c3 ) -- ( g8f6 ) ( c7c6 ) d5d6");
  EXPECT_EQ(n.main_line_plies, 4u);
  // Deep nesting costs one board (and a little) per level.
  EXPECT_LE(sizeof(VariationFrame), sizeof(Board) + sizeof(std::optional<std::string>) + 16);
}

TEST(GameBuilder, EndVariationWithoutOpenVariationIsIgnored) {
  BuiltGame g = build("e2e4 ) ) e7e5 s:end");
  EXPECT_EQ(g.moves, (Codes{code("e2e4"), code("e7e5")}));
  EXPECT_EQ(rows(g), (Rows{"2:c=end"}));
}

TEST(GameBuilder, OpenVariationsAreAbandonedAtFinish) {
  BuiltGame g = build("e2e4 e7e5 ( c7c5 g1f3 ( b1c3 s:end");
  EXPECT_EQ(g.moves,
            (Codes{code("e2e4"), code("e7e5"), S, code("c7c5"), code("g1f3"), S, code("b1c3")}));
  EXPECT_EQ(rows(g), (Rows{"5:c=end"}));
  EXPECT_EQ(g.main_line_plies, 2u);
}

TEST(GameBuilder, MaterialMinimaAndPromotionFlagsFollowTheMainLine) {
  // Start without white queens; the black queen is taken on the main line; a promotion
  // inside a variation changes nothing, one on the main line sets the mover's flag.
  const Board start = board_from_fen("2q1k3/1P6/8/8/8/8/6p1/4K2R w - - 0 1");
  EXPECT_EQ(GameBuilder(start).board(), start);

  BuiltGame v = build("e1f2 ( b7b8q ) e8e7 b7c8r e7d7", start);
  EXPECT_FALSE(v.has_promo_b);
  EXPECT_TRUE(v.has_promo_w);
  EXPECT_EQ(v.min_wq, 0);  // no white queen at the start; the variation's queen is ignored
  EXPECT_EQ(v.min_bq, 0);  // taken by b7xc8=R
  EXPECT_EQ(v.min_wp, 0);
  EXPECT_EQ(v.min_wr, 1);  // the h1 rook; the new one raises the count, not the minimum
  EXPECT_EQ(v.min_bp, 1);
  EXPECT_EQ(v.min_wn + v.min_wb + v.min_bn + v.min_bb + v.min_br, 0);

  BuiltGame side = build("e1d2 g2g1n", start);
  EXPECT_FALSE(side.has_promo_w);
  EXPECT_TRUE(side.has_promo_b);
  EXPECT_EQ(side.min_bp, 0);
  EXPECT_EQ(side.min_bn, 0);

  BuiltGame none = build("", Board::startpos());
  EXPECT_EQ((std::vector<int>{none.min_wp, none.min_wn, none.min_wb, none.min_wr, none.min_wq,
                              none.min_bp, none.min_bn, none.min_bb, none.min_br, none.min_bq}),
            (std::vector<int>{8, 2, 2, 2, 1, 8, 2, 2, 2, 1}));
}

TEST(GameBuilder, StatusOfEveryMoveAtEveryDepth) {
  // Fool's mate on the main line, and a stalemate inside a variation.
  BuiltGame mate = build("f2f3 e7e5 g2g4 d8h4");
  EXPECT_EQ(mate.moves.back(), code("d8h4", MoveStatus::kMate));
  EXPECT_EQ(mate.last_status, MoveStatus::kMate);

  const Board s = board_from_fen("7k/8/4Q3/8/6K1/8/8/8 w - - 0 1");
  BuiltGame stale = build("e6e8 ( e6f7 )", s);
  EXPECT_EQ(stale.moves,
            (Codes{code("e6e8", MoveStatus::kCheck), S, code("e6f7", MoveStatus::kStalemate), E}));
  EXPECT_EQ(stale.last_status, MoveStatus::kCheck);

  const Board m = board_from_fen("7k/8/6K1/8/8/8/8/4Q3 w - - 0 1");
  BuiltGame mate_in_var = build("e1e2 ( e1e8 )", m);
  EXPECT_EQ(mate_in_var.moves, (Codes{code("e1e2"), S, code("e1e8", MoveStatus::kMate), E}));
  EXPECT_EQ(mate_in_var.last_status, MoveStatus::kNone);
}

TEST(GameBuilder, CheckersFollowTheBoardThroughVariationsAndNullMoves) {
  // Into check, a variation from the position before it, back into check, a refused and a
  // played null move.
  BuiltGame g = build("e2e4 f7f6 d1h5 ( d1e2 -- ) -- g7g6 -- ( h5g6 )");
  EXPECT_EQ(g.moves[2], code("d1h5", MoveStatus::kCheck));
}

TEST(GameBuilder, ErrorsNameTheSquareOrTheMove) {
  struct {
    const char* fen;
    const char* move;
    const char* error;
  } cases[] = {
      {nullptr, "e3e4", "no piece on e3"},
      {nullptr, "e2e5", "illegal move e2e5: The move played was illegal."},
      {nullptr, "e7e5", "illegal move e7e5: The move played was illegal."},
      {nullptr, "e1h1", "illegal move e1h1: The move played was illegal."},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8",
       "illegal move b7b8: The move played was illegal."},
      {"1n2k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q",
       "illegal move b7b8q: The move played was illegal."},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1g1", "illegal move e1g1: The move played was illegal."},
  };
  for (const auto& c : cases) {
    GameBuilder b(c.fen ? board_from_fen(c.fen) : Board::startpos());
    const Status played = b.play_move(raw_move(c.move));
    EXPECT_EQ(played.code(), StatusCode::input_error) << c.move;
    EXPECT_EQ(played.message(), c.error) << c.move;
    EXPECT_TRUE(std::move(b).finish().moves.empty());
  }
}

}  // namespace
}  // namespace tavrik
