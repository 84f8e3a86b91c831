// The ChessBase import end to end: each of the four forms (loose classic, .cbv, loose 2CB,
// .2cbv) run through the binary, database.db read back with SQL, the text and asset
// folders, the manifest, the error log and the messages of the failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/chessbase/import_fixture.h"
#include "support/chessbase/twocb_files.h"
#include "support/duck_query.h"
#include "support/files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test_support::fixture_game;
using test_support::FixtureDatabase;
using test_support::FixtureGame;
using test_support::FixtureNote;
using test_support::FixtureText;
using test_support::html_text;
using test_support::rich_text;
using testing::HasSubstr;
using testing::Not;

// Games with variations, comments, a starting comment and NAGs, and two guiding texts.
FixtureDatabase sample_database() {
  FixtureDatabase db;
  db.game(fixture_game(
      "Carlsen", "Anand", "e2e4 c7c5 g1f3 ( b1c3 b8c6 ) d7d6 d2d4 c5d4 f3d4", 2,
      {{0, "", "A Sicilian", 0}, {1, "best by test", "", 1}, {4, "", "", 5}, {6, "sharp", "", 0}}));
  db.text(html_text("Intro", "<html><body><p>Welcome</p></body></html>"));
  db.game(fixture_game("Anand", "Carlsen", "d2d4 g8f6 c2c4 e7e6", 1));
  db.empty_slot();
  db.game(fixture_game("Caruana", "Carlsen", "f2f3 e7e5 g2g4 d8h4", 0, {{4, "mate", "", 3}}));
  db.text(html_text("Intro", "<html><body><p>Second</p></body></html>"));
  return db;
}

struct Forms {
  TempDir dir;
  test_support::FixtureForms paths;
  explicit Forms(const FixtureDatabase& db) : paths(test_support::write_all_forms(dir.str(), db)) {}
  std::vector<std::pair<std::string, std::string>> all() const {
    return {{"classic", paths.classic},
            {"cbv", paths.cbv},
            {"twocb", paths.twocb},
            {"twocbv", paths.twocbv}};
  }
};

test::RunResult import(const std::vector<std::string>& args) { return test::run_tavrik(args); }

struct Database : test::DuckFile {
  explicit Database(const std::string& folder)
      : DuckFile(folder + "/database.db", test::DuckOpen::kReadOnly) {
    if (!ok()) ADD_FAILURE() << "cannot open " << folder << ": " << open_error();
  }
  std::vector<std::string> column(const std::string& sql) const {
    std::vector<std::string> out;
    for (const auto& row : rows(sql)) out.push_back(row[0].value_or("NULL"));
    return out;
  }
};

// Every game's moves and every annotation, in id order; games numbered from 0 among the
// rows that are not texts.
std::vector<std::string> games_and_notes(const Database& db) {
  static constexpr const char* kGames =
      "WITH g AS (SELECT *, row_number() OVER (ORDER BY game_id) - 1 AS n FROM games WHERE tags IS NULL OR "
      "NOT list_contains(list_transform(tags, t -> starts_with(t, 'text:')), true)) ";
  std::vector<std::string> out =
      db.column(std::string(kGames) +
                "SELECT n || ' ' || white || '-' || black || ' ' || coalesce(event, '') "
                "|| ' ' || move_tree::VARCHAR FROM g ORDER BY n");
  for (const std::string& a :
       db.column(std::string(kGames) +
                 "SELECT n || ' ' || move_id || ' ' || coalesce(comment, '-') || ' ' || "
                 "coalesce(starting_comment, '-') || ' ' || coalesce(nags::VARCHAR, '-') "
                 "FROM annotations JOIN g USING (game_id) ORDER BY n, move_id")) {
    out.push_back(a);
  }
  return out;
}

TEST(ChessbaseImport, EveryFormImportsWhatThePgnOfTheSameGamesImports) {
  const FixtureDatabase db = sample_database();
  Forms forms(db);
  const std::string pgn = forms.dir.write("games.pgn", test_support::fixture_pgn(db));
  const test::RunResult from_pgn = import({pgn, "-o", forms.dir.file("pgn-out")});
  ASSERT_EQ(from_pgn.status, 0) << from_pgn.err;
  const std::vector<std::string> want = games_and_notes(Database(forms.dir.file("pgn-out")));
  ASSERT_EQ(want.size(), 3u + 4u) << testing::PrintToString(want);

  for (const auto& [name, input] : forms.all()) {
    SCOPED_TRACE(name);
    const std::string out = forms.dir.file(name + "-out");
    const test::RunResult r = import({input, "-o", out, "--error-log", out + ".log"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("Games:      5\n")) << test::read_file(out + ".log");
    const Database got(out);
    EXPECT_EQ(games_and_notes(got), want);
    // Games and texts take ids in record order; the empty slot takes none.
    EXPECT_EQ(
        got.column(
            "SELECT game_id || ' ' || coalesce(tags::VARCHAR, '-') FROM games ORDER BY game_id"),
        (std::vector<std::string>{"1 -", "2 ['text:intro.html[en=Intro]']", "3 -", "4 -",
                                  "5 ['text:intro-2.html[en=Intro]']"}));
    EXPECT_EQ(test::read_file(out + "/text/en/intro.html"),
              "<html><body><p>Welcome</p></body></html>");
    EXPECT_EQ(test::read_file(out + "/text/en/intro-2.html"),
              "<html><body><p>Second</p></body></html>");
    EXPECT_TRUE(fs::exists(out + "/database.meta"));
  }
}

}  // namespace
}  // namespace tavrik
