// ECO assignment by mode, with a small book keyed by the positions of real lines.
#include "native/eco_assignment.h"

#include <gtest/gtest.h>

#include <sstream>

#include "chess/board.h"
#include "polyglot/polyglot.h"

namespace tavrik {
namespace {

chess::Square square(std::string_view s) { return chess::make_square(s[0] - 'a', s[1] - '1'); }

// Plays coordinate moves from the start; returns the codes and the key after each move.
struct Line {
  std::vector<MoveCode> codes;
  std::vector<uint64_t> keys;
};

Line play(std::string_view moves) {
  Line line;
  chess::Board board = chess::Board::startpos();
  std::istringstream in{std::string(moves)};
  std::string uci;
  while (in >> uci) {
    const chess::Move move{square(uci.substr(0, 2)), square(uci.substr(2, 2))};
    EXPECT_TRUE(board.is_legal(move)) << uci;
    board.play(move);
    line.codes.push_back(make_move_code(move.from, move.to, 0, MoveStatus::kNone));
    line.keys.push_back(polyglot_key(board));
  }
  return line;
}

const Line kRuy = play("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6");
// Twenty pawn moves: every position differs from every other.
const Line kPawns =
    play("a2a3 a7a6 b2b3 b7b6 c2c3 c7c6 d2d3 d7d6 e2e3 e7e6 f2f3 f7f6 g2g3 g7g6 h2h3 h7h6 "
         "a3a4 a6a5 b3b4 b6b5");

EcoIndex ruy_book() {
  return {{kRuy.keys[0], "B00"}, {kRuy.keys[1], "C20"}, {kRuy.keys[4], "C60"}};
}

GameRow game(std::optional<std::string> eco, std::vector<MoveCode> moves = kRuy.codes) {
  GameRow g;
  g.eco = std::move(eco);
  g.move_tree = std::move(moves);
  return g;
}

using Headers = std::vector<std::pair<std::string, std::string>>;

TEST(EcoAssignment, ModesTable) {
  const std::optional<EcoIndex> book = ruy_book();
  struct Case {
    EcoMode mode;
    bool with_book;
    GameRow row;
    std::optional<std::string> eco;
    std::optional<Headers> headers;
  };
  GameRow with_fen = game("A00");
  with_fen.starting_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  GameRow with_original = game("A00");
  with_original.headers = Headers{{"OriginalECO", "E99"}};
  GameRow with_other_headers = game("A00");
  with_other_headers.headers = Headers{{"Opening", "Ruy"}};
  const Case cases[] = {
      {EcoMode::kKeep, true, game("A00"), "A00", std::nullopt},
      {EcoMode::kKeep, true, game(std::nullopt), std::nullopt, std::nullopt},
      {EcoMode::kFill, false, game(std::nullopt), std::nullopt, std::nullopt},
      {EcoMode::kReplace, false, game("A00"), "A00", std::nullopt},
      {EcoMode::kSkip, false, game("A00"), std::nullopt, std::nullopt},
      {EcoMode::kSkip, true, with_fen, std::nullopt, std::nullopt},
      {EcoMode::kFill, true, game(std::nullopt), "C60", std::nullopt},
      {EcoMode::kFill, true, game("A00"), "A00", std::nullopt},
      {EcoMode::kFill, true,
       [] {
         GameRow g = game(std::nullopt);
         g.starting_fen = "x";
         return g;
       }(),
       std::nullopt, std::nullopt},
      {EcoMode::kReplace, true, with_fen, "A00", std::nullopt},
      {EcoMode::kReplace, true, game("C60"), "C60", std::nullopt},
      {EcoMode::kReplace, true, game("A00"), "C60", Headers{{"OriginalECO", "A00"}}},
      {EcoMode::kReplace, true, with_other_headers, "C60",
       Headers{{"Opening", "Ruy"}, {"OriginalECO", "A00"}}},
      {EcoMode::kReplace, true, with_original, "C60", Headers{{"OriginalECO", "E99"}}},
      {EcoMode::kReplace, true, game("B01", {}), std::nullopt, Headers{{"OriginalECO", "B01"}}},
      {EcoMode::kReplace, true, game(std::nullopt, {}), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<GameRow> rows = {c.row};
    assign_eco(c.mode, c.with_book ? book : std::nullopt, rows);
    EXPECT_EQ(rows[0].eco, c.eco) << kEcoModeWords[static_cast<size_t>(c.mode)] << " "
                                  << c.row.eco.value_or("-");
    EXPECT_EQ(rows[0].headers, c.headers)
        << kEcoModeWords[static_cast<size_t>(c.mode)] << " " << c.row.eco.value_or("-");
    EXPECT_EQ(rows[0].starting_fen, c.row.starting_fen);
  }
}

TEST(EcoAssignment, AnEmptyBook) {
  const std::optional<EcoIndex> empty = EcoIndex{};
  std::vector<GameRow> rows = {game(std::nullopt), game("C60")};
  assign_eco(EcoMode::kFill, empty, rows);
  EXPECT_EQ(rows[0].eco, std::nullopt);
  EXPECT_EQ(rows[1].eco, "C60");
  assign_eco(EcoMode::kReplace, empty, rows);
  EXPECT_EQ(rows[1].eco, std::nullopt);
  EXPECT_EQ(rows[1].headers, (Headers{{"OriginalECO", "C60"}}));
  EXPECT_EQ(rows[0].headers, std::nullopt);
}

TEST(EcoAssignment, TheWalkGivesUpAtTheFifteenthMissInARow) {
  const auto& k = kPawns.keys;
  const auto code = [&](EcoIndex book) { return find_eco_code(book, kPawns.codes); };
  // The 15th looked-up position is the first known one: used.
  EXPECT_EQ(code({{k[14], "P15"}}), "P15");
  // 15 misses first: the 16th is never looked up.
  EXPECT_EQ(code({{k[15], "P16"}}), std::nullopt);
  // A hit, 14 misses, a hit: the second counts.
  EXPECT_EQ(code({{k[0], "P1"}, {k[15], "P16"}}), "P16");
  // A hit, 15 misses: the walk stopped before the later entry.
  EXPECT_EQ(code({{k[0], "P1"}, {k[16], "P17"}}), "P1");
  // The deepest known position wins.
  EXPECT_EQ(code({{k[0], "P1"}, {k[5], "P6"}, {k[19], "P20"}}), "P20");
}

TEST(EcoAssignment, OnlyTheMainLineCounts) {
  const Line d4 = play("d2d4");
  EcoIndex book = ruy_book();
  book[d4.keys[0]] = "D00";
  // 1.e4 (1.d4) 1...e5: the variation's position is in the book but plays no part.
  const std::vector<MoveCode> tree = {kRuy.codes[0], VARIATION_START_CODE, d4.codes[0],
                                      VARIATION_END_CODE, kRuy.codes[1]};
  EXPECT_EQ(find_eco_code(book, tree), "C20");
  // A variation never closed: everything after its start is skipped.
  EXPECT_EQ(find_eco_code(book, {kRuy.codes[0], VARIATION_START_CODE, kRuy.codes[1]}), "B00");
  // A code that does not decode ends the walk with what was found so far.
  EXPECT_EQ(find_eco_code(book, {kRuy.codes[0], make_move_code(square("e2"), square("e4"), 0,
                                                                 MoveStatus::kNone),
                                 kRuy.codes[1]}),
            "B00");
}

TEST(EcoAssignment, NullMoves) {
  // 1.e4 -- 2.d4: the position after the pass is not looked up; the one after d4 is.
  chess::Board board = chess::Board::startpos();
  board.play({square("e2"), square("e4")});
  ASSERT_TRUE(board.play_null());
  const uint64_t after_pass = polyglot_key(board);
  board.play({square("d2"), square("d4")});
  const uint64_t after_d4 = polyglot_key(board);
  const MoveCode d2d4 = make_move_code(square("d2"), square("d4"), 0, MoveStatus::kNone);
  const std::vector<MoveCode> tree = {kRuy.codes[0], NULL_MOVE_CODE, d2d4};
  EXPECT_EQ(find_eco_code({{after_pass, "PASS"}}, tree), std::nullopt);
  EXPECT_EQ(find_eco_code({{after_d4, "D"}}, tree), "D");

  // A pass while in check ends the walk: 1.e4 f6 2.Qh5+ -- is refused, so 2...g6 after it
  // is never reached.
  const Line check = play("e2e4 f7f6 d1h5 g7g6");
  std::vector<MoveCode> tree2(check.codes.begin(), check.codes.begin() + 3);
  tree2.push_back(NULL_MOVE_CODE);
  tree2.push_back(check.codes[3]);
  EXPECT_EQ(find_eco_code({{check.keys[2], "CHK"}, {check.keys[3], "G6"}}, tree2), "CHK");
}

}  // namespace
}  // namespace tavrik
