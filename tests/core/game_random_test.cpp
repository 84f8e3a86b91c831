// Random legal games with random variations, null moves and comments, built through
// GameBuilder and checked against independent replays of the stored move list.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "game/game_builder.h"
#include "game/main_line.h"
#include "game/move_code.h"

namespace tavrik {
namespace {

using chess::Board;
using chess::Move;

struct MoveNode {
  size_t index;  // position of the code in the move list
  Board before;
  Move move;
  int depth;
};

struct Recorded {
  BuiltGame game;
  std::vector<MoveNode> nodes;
  std::vector<Move> main_line;
  Board start;
};

MoveStatus oracle_status(const Board& after) {
  chess::MoveList list;
  after.legal_moves(list);
  if (list.size == 0) return after.in_check() ? MoveStatus::kMate : MoveStatus::kStalemate;
  return after.in_check() ? MoveStatus::kCheck : MoveStatus::kNone;
}

std::array<int, 10> material(const Board& b) {
  std::array<int, 10> out{};
  int i = 0;
  for (chess::Color c : {chess::kWhite, chess::kBlack})
    for (chess::PieceKind k :
         {chess::kPawn, chess::kKnight, chess::kBishop, chess::kRook, chess::kQueen})
      out[i++] = __builtin_popcountll(b.pieces(c, k));
  return out;
}

// Plays one random game. The driver only picks events; the builder keeps the positions.
Recorded play_random_game(std::mt19937& rng, const Board& start) {
  Recorded rec;
  rec.start = start;
  GameBuilder builder(start);
  size_t codes = 0;     // codes appended so far (mirrors the builder's list length)
  long last_node = -1;  // index of the code that owns the current annotation target
  int depth = 0;
  const int steps = 20 + static_cast<int>(rng() % 300);
  auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };

  for (int step = 0; step < steps; ++step) {
    const int pick = static_cast<int>(rng() % 100);
    if (pick < 8) {
      builder.begin_variation();
      ++codes;
      ++depth;
    } else if (pick < 16) {
      if (depth > 0) {
        builder.end_variation();
        last_node = static_cast<long>(codes++);
        --depth;
      } else {
        builder.end_variation();  // no open variation: must be a no-op
      }
    } else if (pick < 20) {
      const bool check = builder.board().in_check();
      builder.play_null_move();
      if (!check) last_node = static_cast<long>(codes++);
    } else {
      chess::MoveList list;
      builder.board().legal_moves(list);
      if (list.size == 0) {
        if (depth == 0) break;
        builder.end_variation();
        last_node = static_cast<long>(codes++);
        --depth;
        continue;
      }
      const Move m = list.moves[rng() % list.size];
      rec.nodes.push_back({codes, builder.board(), m, depth});
      if (depth == 0) rec.main_line.push_back(m);
      EXPECT_TRUE(builder.play_move(m).is_ok());
      last_node = static_cast<long>(codes++);
    }
    if (chance(25)) {
      std::string label = "n";
      label += std::to_string(last_node);
      builder.add_comment(label);
    }
    if (chance(10)) {
      builder.add_nag(static_cast<uint8_t>(rng() % 256));
    }
    if (chance(5)) builder.add_starting_comment("start");
  }
  rec.game = std::move(builder).finish();
  EXPECT_EQ(rec.game.moves.size(), codes);
  return rec;
}

// Replays the whole list with an explicit stack and returns the position before each code.
std::vector<std::optional<Board>> positions_before(const std::vector<MoveCode>& moves,
                                                   const Board& start) {
  struct Frame {
    Board board;
    std::optional<Board> previous;
  };
  std::vector<std::optional<Board>> out(moves.size());
  Board board = start;
  std::optional<Board> previous;
  std::vector<Frame> stack;
  for (size_t i = 0; i < moves.size(); ++i) {
    const MoveCode c = moves[i];
    out[i] = board;
    if (c == VARIATION_START_CODE) {
      stack.push_back({board, previous});
      if (previous) board = *previous;
      previous.reset();
    } else if (c == VARIATION_END_CODE) {
      if (stack.empty()) continue;
      board = stack.back().board;
      previous = stack.back().previous;
      stack.pop_back();
    } else if (c == NULL_MOVE_CODE) {
      previous = board;
      EXPECT_TRUE(board.play_null());
    } else {
      const std::optional<Move> m = decode_move_code(board, c);
      EXPECT_TRUE(m.has_value()) << "code " << i;
      if (!m) return out;
      previous = board;
      board.play(*m);
    }
  }
  return out;
}

void check_game(const Recorded& rec) {
  const BuiltGame& g = rec.game;
  const std::vector<std::optional<Board>> before = positions_before(g.moves, rec.start);

  // Every move: decodes back to the move played, from the position the list implies, and
  // carries the status of the position it leads to.
  uint64_t main_plies = 0;
  MoveStatus last_status = MoveStatus::kNone;
  std::array<int, 10> minima = material(rec.start);
  bool promo[2] = {false, false};
  for (const MoveNode& n : rec.nodes) {
    const MoveCode c = g.moves[n.index];
    ASSERT_FALSE(is_special_code(c));
    ASSERT_TRUE(before[n.index].has_value());
    EXPECT_EQ(*before[n.index], n.before) << "position before code " << n.index;
    EXPECT_EQ(decode_move_code(n.before, c), n.move) << "code " << n.index;
    Board after = n.before;
    after.play(n.move);
    EXPECT_EQ(move_status_of(c), oracle_status(after)) << "code " << n.index;
    if (n.depth == 0) {
      ++main_plies;
      last_status = oracle_status(after);
      const std::array<int, 10> now = material(after);
      for (int i = 0; i < 10; ++i) minima[i] = std::min(minima[i], now[i]);
      if (n.move.promo != chess::kNoKind) promo[n.before.side_to_move()] = true;
    }
  }
  EXPECT_EQ(g.total_moves, rec.nodes.size());
  EXPECT_EQ(g.main_line_plies, main_plies);
  EXPECT_EQ(g.last_status, last_status);
  EXPECT_EQ(g.has_promo_w, promo[chess::kWhite]);
  EXPECT_EQ(g.has_promo_b, promo[chess::kBlack]);
  EXPECT_EQ((std::array<int, 10>{g.min_wp, g.min_wn, g.min_wb, g.min_wr, g.min_wq, g.min_bp,
                                 g.min_bn, g.min_bb, g.min_br, g.min_bq}),
            minima);

  // MainLine gives back exactly the main-line moves.
  Board walk_board = rec.start;
  MainLine line(g.moves, walk_board);
  std::vector<Move> walked;
  while (auto next = line.next()) walked.push_back(next->second);
  EXPECT_EQ(walked, rec.main_line);

  // Ids: a code's id is the number of non-start codes before it; the end of the game
  // takes the one after the last. Comments name the code they were written after.
  std::vector<int32_t> id_of(g.moves.size() + 1);
  int32_t next_id = 0;
  for (size_t i = 0; i < g.moves.size(); ++i) {
    id_of[i] = next_id;
    if (takes_move_id(g.moves[i])) ++next_id;
  }
  const int32_t end_id = next_id;
  int32_t previous_row = -1;
  for (const AnnotationRow r : g.annotations) {
    EXPECT_GT(r.move_id, previous_row);
    EXPECT_LE(r.move_id, end_id);
    previous_row = r.move_id;
    EXPECT_TRUE(r.comment || r.starting_comment || r.nags);
    if (r.move_id < end_id) {
      // The row's node is a code that owns an id.
      const auto it = std::find(id_of.begin(), id_of.end() - 1, r.move_id);
      ASSERT_NE(it, id_of.end() - 1);
      size_t index = static_cast<size_t>(it - id_of.begin());
      while (!takes_move_id(g.moves[index])) ++index;
      if (r.starting_comment) {
        EXPECT_NE(g.moves[index], VARIATION_END_CODE);
      }
    }
    if (!r.comment) continue;
    std::istringstream words{std::string(*r.comment)};
    std::string w;
    while (words >> w) {
      if (w == "start") continue;  // a starting comment no move took up
      ASSERT_EQ(w[0], 'n');
      const long node = std::stol(w.substr(1));
      ASSERT_GE(node, 0) << "a comment before the first node must be dropped";
      EXPECT_EQ(id_of[static_cast<size_t>(node)], r.move_id) << w;
    }
  }
}

TEST(GameRandom, BuiltGamesReplayAndAnnotateConsistently) {
  std::mt19937 rng(20240611);
  const Board starts[] = {
      Board::startpos(),
      *Board::from_fen("r3k2r/1P4P1/8/3pP3/8/8/1p4p1/R3K2R w KQkq d6 0 1",
                       chess::CastlingMode::kStandard)
           .board,
      *Board::chess960(123),
  };
  int games = 0;
  // What the games went through, so the run cannot pass by exercising nothing.
  int starts_seen = 0, nulls = 0, rows = 0, checks = 0, ends_of_game_rows = 0;
  for (int round = 0; round < 150; ++round) {
    for (const Board& start : starts) {
      const Recorded rec = play_random_game(rng, start);
      SCOPED_TRACE(::testing::Message() << "game " << games++);
      check_game(rec);
      if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) return;
      for (const MoveCode c : rec.game.moves) {
        starts_seen += c == VARIATION_START_CODE;
        nulls += c == NULL_MOVE_CODE;
        checks += !is_special_code(c) && move_status_of(c) == MoveStatus::kCheck;
      }
      rows += static_cast<int>(rec.game.annotations.size());
      ends_of_game_rows +=
          !rec.game.annotations.empty() &&
          rec.game.annotations.move_id(rec.game.annotations.size() - 1) ==
              static_cast<int32_t>(rec.game.moves.size() - std::count(rec.game.moves.begin(),
                                                                      rec.game.moves.end(),
                                                                      VARIATION_START_CODE));
    }
  }
  EXPECT_GT(starts_seen, 1000);
  EXPECT_GT(nulls, 500);
  EXPECT_GT(rows, 5000);
  EXPECT_GT(checks, 500);
  EXPECT_GT(ends_of_game_rows, 10);
}

}  // namespace
}  // namespace tavrik
