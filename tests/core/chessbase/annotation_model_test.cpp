/*
 * Feeds hand-built annotation items through a fold and checks what comes out for each move and for
 * the whole game. fold_annotation_item adds one item at a time under a move key, and
 * finish_annotations then takes over the fold and returns nothing if no item left a result. Under
 * key 0, clock readings and time controls go to the game and not to a move. Commands are compared
 * as rendered PGN text, so their order and spelling count as well.
 */
#include "chessbase/annotation_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrik::chessbase {
namespace {

using Bytes = std::vector<uint8_t>;
using Item = AnnotationItem;

std::string rendered(const MoveAnnotation& m) { return render_commands(m.commands); }

// Folds in list order and is meant for items that leave something behind: an empty result is a
// test failure, and the caller then gets an empty GameAnnotations.
GameAnnotations fold_all(std::initializer_list<std::pair<AnnotationKey, Item>> items) {
  AnnotationFold fold;
  for (const auto& [key, item] : items) fold_annotation_item(fold, key, item);
  auto game = finish_annotations(std::move(fold));
  EXPECT_TRUE(game.has_value());
  return game.value_or(GameAnnotations{});
}

// Reads the text straight from the fold without finishing it. The number of periods must fit the
// fixed periods array.
std::optional<std::string> time_control_of(std::vector<Item::TimeControlPeriod> periods) {
  Item::TimeControl tc;
  for (size_t i = 0; i < periods.size(); ++i) tc.periods[i] = periods[i];
  tc.count = static_cast<uint8_t>(periods.size());
  AnnotationFold fold;
  fold_annotation_item(fold, 0, Item{tc});
  return fold.game.time_control;
}

TEST(ChessbaseAnnotationModel, LanguageVersionsMergeInLanguageOrder) {
  const Bytes unmarked{'h', 'e', 'l', 'l', 'o'};
  const Bytes english{'h', 'i'};
  const auto game = fold_all({{3, Item{Item::Comment{unmarked, 0, false}}},
                              {3, Item{Item::Comment{english, '*', false}}}});
  // English comes first although it was folded last: the version with language byte 0 is tagged
  // "all" and goes to the end.
  EXPECT_EQ(game.by_move.at(3).comment, "[%lang en] hi [%lang all] hello");
  EXPECT_TRUE(game.by_move.at(3).commands.empty());

  using Versions = std::vector<std::pair<uint8_t, std::string>>;
  // A single version carries no language tag.
  EXPECT_EQ(merge_language_texts(Versions{{'5', "Hallo"}}), "Hallo");
  EXPECT_EQ(merge_language_texts(Versions{}), std::nullopt);
  // Stable among equal ranks; unknown bytes are "und" and rank by value.
  EXPECT_EQ(merge_language_texts(Versions{{'y', "b"}, {'5', "a"}, {'5', "c"}, {'?', "d"}}),
            "[%lang de] a [%lang de] c [%lang und] d [%lang ru] b");
}

TEST(ChessbaseAnnotationModel, CommentsAreDecodedFoldedAndPlacedBeforeOrAfter) {
  const Bytes text{' ', 'a', '\r', '\n', ' ', ' ', 0xA4, 'f', '3', '\r', '\n'};
  const Bytes diagram{'x', 0x9E};
  const Bytes blank{' ', '\r', '\n'};
  AnnotationFold fold;
  fold_annotation_item(fold, 1, Item{Item::Comment{text, 0, true}});
  fold_annotation_item(fold, 1, Item{Item::Comment{diagram, 0, false}});
  fold_annotation_item(fold, 2, Item{Item::Comment{blank, 0, false}});
  const auto game = finish_annotations(std::move(fold));
  ASSERT_TRUE(game);
  // The leading space and the final line break are trimmed, while the line break and two spaces
  // inside come out as two spaces.
  EXPECT_EQ(game->by_move.at(1).starting_comment, "a  \u2658f3");
  EXPECT_EQ(game->by_move.at(1).comment, "x[%diag]");
  EXPECT_FALSE(game->by_move.contains(2));
}

TEST(ChessbaseAnnotationModel, Symbols) {
  const Bytes first{0, 1, 14, 1};
  const Bytes zeros{0, 0};
  const Bytes second{3};
  AnnotationFold fold;
  fold_annotation_item(fold, 2, Item{Item::Symbols{first}});
  fold_annotation_item(fold, 2, Item{Item::Symbols{zeros}});
  // Zeros are dropped while order and repeats stay. The all-zero item does not clear the list, but
  // the next item with a symbol replaces it.
  EXPECT_EQ(fold.game.by_move.at(2).nags, (std::vector<uint8_t>{1, 14, 1}));
  fold_annotation_item(fold, 2, Item{Item::Symbols{second}});
  EXPECT_EQ(fold.game.by_move.at(2).nags, (std::vector<uint8_t>{3}));
  fold_annotation_item(fold, 4, Item{Item::Symbols{zeros}});
  EXPECT_FALSE(fold.game.by_move.contains(4));
}

TEST(ChessbaseAnnotationModel, ColouredSquaresAndArrows) {
  // Colour 5 is no colour; 9 is orange; square 9 is b1, square 2 is a2; the odd byte is left.
  const Bytes squares{5, 1, 9, 9, 2, 2, 4, 65, 3};
  const Bytes invalid{5, 1, 0, 3, 2, 0};
  // Arrows are read in threes: colour, from, to. Squares count from 1 up each file, so 37 gives 36
  // / 8 = 4 and 36 % 8 = 4, which is e5. The second arrow has square 0 and is dropped, and the
  // last byte is left over.
  const Bytes arrows{2, 37, 39, 2, 0, 39, 8, 64, 1, 7};
  const auto game = fold_all({{1, Item{Item::ColouredSquares{squares}}},
                              {1, Item{Item::ColouredSquares{invalid}}},
                              {1, Item{Item::ColouredArrows{arrows}}}});
  EXPECT_EQ(rendered(game.by_move.at(1)), "[%csl Ob1,Ga2] [%cal Ge5e7,Ch8a1]");
  EXPECT_EQ(game.by_move.at(1).commands.size(), 2u);
}

TEST(ChessbaseAnnotationModel, ScalarCommands) {
  // Four of the 13 items give no command: evaluation kind 2, path square 0, phase 4 and the medal
  // bit 20. That leaves the nine counted below. Clock readings are in hundredths of a second, so
  // 360099 is cut to 3600 seconds.
  const auto game = fold_all({
      {1, Item{Item::Evaluation{3, 1, 0}}},
      {1, Item{Item::Evaluation{-35, 0, 12}}},
      {1, Item{Item::Evaluation{50, 2, 12}}},
      {1, Item{Item::MoveTime{1, 2, 5}}},
      {1, Item{Item::ClockReading{360099, true}}},
      {1, Item{Item::PawnStructure{}}},
      {1, Item{Item::PiecePath{36}}},
      {1, Item{Item::PiecePath{0}}},
      {1, Item{Item::CriticalPhase{2}}},
      {1, Item{Item::CriticalPhase{4}}},
      {1, Item{Item::WebLink{"http://x.org", "X"}}},
      {1, Item{Item::Medals{0b1001 | (1u << 16)}}},
      {1, Item{Item::Medals{1u << 20}}},
  });
  EXPECT_EQ(rendered(game.by_move.at(1)),
            "[%eval #3] [%eval -0.35,12] [%emt 1:02:05] [%clk 1:00:00] [%diag pawn] "
            "[%diag path e4] [%crit middlegame] [%link url=\"http://x.org\" label=\"X\"] "
            "[%keyword best,novelty]");
  const auto& cmds = game.by_move.at(1).commands;
  // Must stop the test on a mismatch, since cmds[0] is read next.
  ASSERT_EQ(cmds.size(), 9u);
  const auto& mate = std::get<PgnCommand::Eval>(cmds[0].value);
  EXPECT_EQ(mate.mate, 3);
  EXPECT_EQ(mate.depth, std::nullopt);
}

TEST(ChessbaseAnnotationModel, GameLevelClocksKeepTheFirstReading) {
  AnnotationFold fold;
  fold_annotation_item(fold, 0, Item{Item::ClockReading{540000, true}});
  fold_annotation_item(fold, 0, Item{Item::ClockReading{530099, false}});
  fold_annotation_item(fold, 0, Item{Item::ClockReading{100, true}});
  fold_annotation_item(fold, 5, Item{Item::ClockReading{12345, false}});
  const auto game = finish_annotations(std::move(fold));
  ASSERT_TRUE(game);
  // The third reading, also for White, does not replace the first. Black's 530099 hundredths are
  // rounded down to 5300 seconds.
  EXPECT_EQ(game->white_clock, 5400u);
  EXPECT_EQ(game->black_clock, 5300u);
  EXPECT_FALSE(game->by_move.contains(0));
  EXPECT_EQ(rendered(game->by_move.at(5)), "[%clk 0:02:03]");

  AnnotationFold clocks_only;
  fold_annotation_item(clocks_only, 0, Item{Item::ClockReading{100, false}});
  EXPECT_TRUE(finish_annotations(std::move(clocks_only)).has_value());
}

TEST(ChessbaseAnnotationModel, TimeControlTexts) {
  EXPECT_EQ(time_control_of({{720000, 0, 40}, {180000, 3000, 0}}), "40/7200:1800+30");
  EXPECT_EQ(time_control_of({{50, 0, 0}}), std::nullopt);
  // The middle period is under a second in both time and increment and is dropped. The first has
  // no move count, so it covers the rest of the game and the 90 seconds after it are left out.
  EXPECT_EQ(time_control_of({{30000, 0, 0}, {50, 99, 1}, {9000, 0, 0}}), "300");
  EXPECT_EQ(time_control_of({{30000, 200, 1000}, {9000, 0, 0}}), "300+2");
  EXPECT_EQ(time_control_of({{90, 500, 1}}), "1/0+5");
  // A count of 999 is still written, but 1000 or 1001 moves are treated as the rest of the game.
  EXPECT_EQ(time_control_of({{360000, 0, 999}, {60000, 0, 1001}}), "999/3600:600");

  // A later item replaces the value; an empty one leaves it.
  AnnotationFold fold;
  Item::TimeControl first;
  first.periods[0] = {720000, 0, 40};
  first.count = 1;
  Item::TimeControl empty;
  empty.periods[0] = {50, 0, 0};
  empty.count = 1;
  Item::TimeControl second;
  second.periods[0] = {18000, 200, 0};
  second.count = 1;
  fold_annotation_item(fold, 0, Item{first});
  fold_annotation_item(fold, 0, Item{empty});
  EXPECT_EQ(fold.game.time_control, "40/7200");
  fold_annotation_item(fold, 0, Item{second});
  EXPECT_EQ(fold.game.time_control, "180+2");
}

TEST(ChessbaseAnnotationModel, Quotations) {
  GameQuotation bare;
  bare.result = 3;
  AnnotationFold fold;
  fold_annotation_item(fold, 1, Item{bare});
  // A result alone does not make a quotation.
  EXPECT_FALSE(finish_annotations(std::move(fold)).has_value());

  GameQuotation named = bare;
  named.white = "Doe, Jane";
  EXPECT_EQ(rendered(fold_all({{1, Item{named}}}).by_move.at(1)),
            "[%game white=\"Doe, Jane\" *]");

  GameQuotation full;
  full.white = "A";
  full.black = "B[1]";
  full.event = "Ev";
  full.site = "Si";
  full.date = 20230500;
  full.round = 7;
  // The low seven bits do not affect the code: 15877 / 128 = 124, and 124 - 1 = 123 is letter B
  // with number 23.
  full.eco = (1 * 100 + 23 + 1) * 128 + 5;  // B23
  full.white_elo = 2500;
  full.black_elo = 2400;
  full.result = 2;
  full.moves = {"e2e4", "e7e5", "g1f3"};
  EXPECT_EQ(rendered(fold_all({{1, Item{full}}}).by_move.at(1)),
            "[%game white=\"A\" black=\"B\\5B1\\5D\" event=\"Ev\" site=\"Si\" "
            "date=\"2023.05.??\" round=\"7\" eco=\"B23\" whiteElo=\"2500\" blackElo=\"2400\" "
            "1.e4 e5 2.Nf3 1-0]");

  // Moves alone are enough; moves that do not replay leave the bare result.
  GameQuotation moves_only;
  moves_only.moves = {"e2e4"};
  EXPECT_EQ(rendered(fold_all({{1, Item{moves_only}}}).by_move.at(1)), "[%game 1.e4 *]");
  GameQuotation illegal = named;
  // This move cannot be replayed from the start position, so the move text is lost but the name
  // and result stay.
  illegal.moves = {"e2e5"};
  illegal.result = 0;
  // 64128 / 128 - 1 = 500, one past E99, which is 499.
  illegal.eco = 64128;  // out of range: left out
  EXPECT_EQ(rendered(fold_all({{1, Item{illegal}}}).by_move.at(1)),
            "[%game white=\"Doe, Jane\" 0-1]");
}

TEST(ChessbaseAnnotationModel, NothingCollectedGivesNothing) {
  const Bytes zeros{0};
  AnnotationFold fold;
  fold_annotation_item(fold, 1, Item{Item::Symbols{zeros}});
  // Each of these items folds without error but holds no usable value: kind 7 is unknown, no medal
  // bit is set, and 65 is past the last square, 64.
  fold_annotation_item(fold, 1, Item{Item::Evaluation{1, 7, 0}});
  fold_annotation_item(fold, 1, Item{Item::Medals{0}});
  fold_annotation_item(fold, 1, Item{Item::PiecePath{65}});
  EXPECT_FALSE(finish_annotations(std::move(fold)).has_value());
}

}  // namespace
}  // namespace tavrik::chessbase
