// What the game conversion puts into database.db and the error log when the binary imports
// each ChessBase form: results refined by the final position, the tournament's columns and
// tags, starting comments and NAGs of the game start, truncated games and their records,
// and a game that does not decode, which takes no id.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/board.h"
#include "support/chessbase/cba_writer.h"
#include "support/chessbase/classic_game_writer.h"
#include "support/chessbase/import_fixture.h"
#include "support/duck_query.h"
#include "support/files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::fixture_game;
using test::FixtureDatabase;
using test::FixtureGame;
using testing::HasSubstr;

// Takes the first column of each row. In SQL a concatenation with one null operand is null as a
// whole, so a row with an unexpected null shows up here as "NULL" instead of vanishing; columns
// that may be null are wrapped in coalesce by the queries.
std::vector<std::string> column(const test::DuckFile& db, const std::string& sql) {
  std::vector<std::string> out;
  for (const auto& row : db.rows(sql)) out.push_back(row[0].value_or("NULL"));
  return out;
}

// The order of the four games matters: the second is dropped, so the expected ids 1, 2 and 3
// belong to the first, third and fourth.
FixtureDatabase conversion_database() {
  FixtureDatabase db;
  // The notes count plies from 0, the game start, while move_id counts moves from 0. The notes at
  // 0 and 1 therefore share the row of move 0, and the one at 2 lands on move 1.
  FixtureGame short_game = fixture_game("Kasparov", "Karpov", "e2e4 e7e5 g1f3", 2,
                                        {{0, "", "Opening", 1}, {1, "", "", 3}, {2, "solid", "", 0}});
  short_game.recorded_moves = 40;  // the game holds 3 plies
  db.game(short_game);
  FixtureGame broken = fixture_game("Tal", "Botvinnik", "d2d4", 2);
  broken.undecodable = true;
  db.game(broken);
  FixtureGame mate = fixture_game("Fool", "Mate", "f2f3 e7e5 g2g4 d8h4", 0);
  // Recorded lengths are full moves, not plies: 2 moves cover the 4 plies here, so this game must
  // not be logged as truncated.
  mate.recorded_moves = 2;
  db.game(mate);
  db.game(fixture_game("Draw", "Agreed", "d2d4 d7d5", 1));
  return db;
}

TEST(ChessbaseConversion, EveryFormStoresAndLogsTheSameConversion) {
  test::TempDir dir;
  const test::FixtureForms forms = test::write_all_forms(dir.str(), conversion_database());
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"classic", forms.classic}, {"cbv", forms.cbv}, {"twocb", forms.twocb}, {"twocbv", forms.twocbv}};
  for (const auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    const std::string out = dir.file(name + "-out");
    const std::string log = dir.file(name + ".log");
    const test::RunResult r = test::run_tavrik({input, "-o", out, "--error-log", log});
    ASSERT_EQ(r.status, 0) << r.err;
    // The number is the id the game would have taken, not one it keeps: the next game, Fool, is
    // stored as 2.
    EXPECT_THAT(r.err, HasSubstr("game 2: decode error at cbg_offset "));
    EXPECT_THAT(r.err, HasSubstr(" [Tal vs Botvinnik (Fixture Open, 2024.00.00)]\n"));

    const test::DuckFile db(out + "/database.db", test::DuckOpen::kReadOnly);
    ASSERT_TRUE(db.ok()) << db.open_error();
    EXPECT_EQ(column(db, "SELECT game_id || ' ' || white || ' ' || result || ' ' || event || ' ' || site || "
                        "' ' || date || ' ' || move_count || ' ' || headers::VARCHAR FROM games ORDER BY game_id"),
              (std::vector<std::string>{"1 Kasparov 1 Fixture Open Testville 20240000 3 {EventDate=2024.??.??}",
                                        "2 Fool 4 Fixture Open Testville 20240000 4 {EventDate=2024.??.??}",
                                        "3 Draw 5 Fixture Open Testville 20240000 2 {EventDate=2024.??.??}"}));
    // Row "1 0" merges two notes: the starting comment with NAG 1 from the game start and NAG 3
    // from the first ply. The move's own NAG comes first, hence [3, 1].
    EXPECT_EQ(column(db, "SELECT game_id || ' ' || move_id || ' ' || coalesce(starting_comment, '-') || ' ' || "
                        "coalesce(comment, '-') || ' ' || coalesce(nags::VARCHAR, '-') FROM annotations "
                        "ORDER BY game_id, move_id"),
              (std::vector<std::string>{"1 0 Opening - [3, 1]", "1 1 - solid -"}));

    const std::vector<std::string> lines = test::lines_of(test::read_file(log));
    // One line for the truncated game, one for the dropped one, and a closing summary whose games
    // count holds the three stored games, the truncated one among them.
    ASSERT_EQ(lines.size(), 3u) << test::read_file(log);
    EXPECT_THAT(lines[0], HasSubstr("\"action\":\"truncated\",\"class\":\"ply_short\""));
    EXPECT_THAT(lines[0], HasSubstr("\"message\":\"decoded 3 plies, ChessBase recorded 40 moves\""));
    EXPECT_THAT(lines[0], HasSubstr("\"game\":1,"));
    EXPECT_THAT(lines[1], HasSubstr("\"action\":\"dropped\",\"class\":\"decode\""));
    EXPECT_THAT(lines[1], HasSubstr("\"game\":2,"));
    EXPECT_THAT(lines[2], HasSubstr("\"errors\":1,\"games\":3,"));
    EXPECT_THAT(lines[2], HasSubstr("\"truncated\":1"));
  }
}

// A quoted game with a start position of its own keeps its moves, replayed from there, and
// names the position; one without keeps the standard start.
TEST(ChessbaseConversion, AQuotedGameKeepsItsOwnStartPosition) {
  // The move number 30 in this position is what makes the quoted moves below start with "30.e4"
  // instead of "1.e4".
  const auto board =
      chess::Board::from_fen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 30", chess::CastlingMode::kStandard);
  ASSERT_TRUE(board.board);
  test::CbaQuotation from_setup;
  from_setup.white = "Delta";
  from_setup.black = "Eps";
  from_setup.setup = test::setup_block_bytes(*board.board);
  // The king's step to d7 is impossible from the standard start, where a pawn stands there, so
  // these moves replay only from the position set above.
  from_setup.moves = test::quotation_move_bytes({"e2e4", "e8d7"});
  test::CbaQuotation from_start;
  from_start.white = "Alpha";
  from_start.black = "Beta";
  from_start.moves = test::quotation_move_bytes({"e2e4", "e7e5"});
  FixtureDatabase source;
  test::FixtureNote plain_note{2, "", "", 0, test::cba_quotation_payload(from_start)};
  test::FixtureNote setup_note{2, "", "", 0, test::cba_quotation_payload(from_setup)};
  source.game(fixture_game("A", "B", "d2d4 d7d5", 1, {plain_note}));
  source.game(fixture_game("C", "D", "e2e4 e7e5", 1, {setup_note}));

  test::TempDir dir;
  const test::PartFiles parts = test::classic_parts(source);
  const std::string cbv = dir.write("Base.cbv", test::cbv_bytes("Base", parts));
  for (const std::string& input :
       {test::write_loose_parts(dir.file("loose"), "Base", parts), cbv}) {
    SCOPED_TRACE(input);
    const std::string out = dir.file(input.ends_with(".cbv") ? "cbv-out" : "loose-out");
    const test::RunResult r = test::run_tavrik({input, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    const test::DuckFile db(out + "/database.db", test::DuckOpen::kReadOnly);
    ASSERT_TRUE(db.ok()) << db.open_error();
    // One annotation per game makes the order by game_id sufficient. Only the quotation with its
    // own start carries a fen tag.
    EXPECT_EQ(
        column(
            db,
            "SELECT game_id || ' ' || move_id || ' ' || comment FROM annotations ORDER BY game_id"),
        (std::vector<std::string>{
            "1 1 [%game white=\"Alpha\" black=\"Beta\" 1.e4 e5 *]",
            "2 1 [%game white=\"Delta\" black=\"Eps\" fen=\"4k3/8/8/8/8/8/4P3/4K3 w - - 0 30\" 30.e4 Kd7 *]"}));
  }
}

}  // namespace
}  // namespace tavrik
