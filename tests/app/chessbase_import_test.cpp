// The ChessBase import end to end: each of the four forms (loose classic, .cbv, loose 2CB,
// .2cbv) run through the binary, database.db read back with SQL, the text and asset
// folders, the manifest, the error log and the messages of the failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/archive/cbv_writer.h"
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
using test::fixture_game;
using test::FixtureDatabase;
using test::FixtureGame;
using test::FixtureNote;
using test::FixtureText;
using test::html_text;
using test::rich_text;
using test::TempDir;
using testing::HasSubstr;
using testing::Not;

// Games with variations, comments, a starting comment and NAGs, and two guiding texts.
FixtureDatabase sample_database() {
  // Six records: three games, two texts and an empty slot. Both texts are titled "Intro" on
  // purpose, so that the second has to get a file name of its own.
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

// The folder is declared before the paths because members are built in declaration order and the
// forms are written into it while the paths are being initialised.
struct Forms {
  TempDir dir;
  test::FixtureForms paths;
  explicit Forms(const FixtureDatabase& db) : paths(test::write_all_forms(dir.str(), db)) {}
  // The first of each pair names the form in failure messages and in output folders, which keeps
  // the runs of one test apart.
  std::vector<std::pair<std::string, std::string>> all() const {
    return {{"classic", paths.classic},
            {"cbv", paths.cbv},
            {"twocb", paths.twocb},
            {"twocbv", paths.twocbv}};
  }
};

test::RunResult import(const std::vector<std::string>& args) { return test::run_tavrik(args); }

// A constructor cannot use the ASSERT macros, which return from the function, so a database that
// does not open is reported as a non-fatal failure and the queries after it still run.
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
  // Texts take ids too, so ids differ between a PGN import and a ChessBase import of the same
  // games. Numbering the remaining rows from 0 makes them comparable: ids 1, 3 and 4 become 0, 1
  // and 2. The test for null tags is needed because the list check gives null for them, and WHERE
  // would drop those games.
  static constexpr const char* kGames =
      "WITH g AS (SELECT *, row_number() OVER (ORDER BY game_id) - 1 AS n FROM games WHERE tags IS NULL OR "
      "NOT list_contains(list_transform(tags, t -> starts_with(t, 'text:')), true)) ";
  std::vector<std::string> out =
      db.column(std::string(kGames) +
                "SELECT n || ' ' || white || '-' || black || ' ' || coalesce(event, '') "
                "|| ' ' || move_tree::VARCHAR FROM g ORDER BY n");
  // The join repeats the same numbering, so each annotation carries its game's place in the list
  // instead of its id, and annotations of rows left out by the filter disappear with them.
  for (const std::string& a :
       db.column(std::string(kGames) +
                 "SELECT n || ' ' || move_id || ' ' || coalesce(comment, '-') || ' ' || "
                 "coalesce(starting_comment, '-') || ' ' || coalesce(nags::VARCHAR, '-') "
                 "FROM annotations JOIN g USING (game_id) ORDER BY n, move_id")) {
    out.push_back(a);
  }
  return out;
}

// The PGN import is the yardstick: each form must give the same games, move trees and annotations
// as the PGN text written from the same fixture.
TEST(ChessbaseImport, EveryFormImportsWhatThePgnOfTheSameGamesImports) {
  const FixtureDatabase db = sample_database();
  Forms forms(db);
  const std::string pgn = forms.dir.write("games.pgn", test::fixture_pgn(db));
  const test::RunResult from_pgn = import({pgn, "-o", forms.dir.file("pgn-out")});
  ASSERT_EQ(from_pgn.status, 0) << from_pgn.err;
  const std::vector<std::string> want = games_and_notes(Database(forms.dir.file("pgn-out")));
  // Three games and four annotations: the first game's five notes at 0, 1, 4 and 6 share three
  // rows, as the ones at 0 and 1 meet on move 0, and the last game adds one. Without this check
  // two empty lists would pass as equal.
  ASSERT_EQ(want.size(), 3u + 4u) << testing::PrintToString(want);

  for (const auto& [name, input] : forms.all()) {
    SCOPED_TRACE(name);
    const std::string out = forms.dir.file(name + "-out");
    const test::RunResult r = import({input, "-o", out, "--error-log", out + ".log"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The count covers the three games and the two texts; the empty slot adds nothing.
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

// The first lines of a file holding JSON lines whose "class" is `issue_class`.
std::vector<std::string> log_lines_of_class(const std::string& log,
                                            const std::string& issue_class) {
  std::vector<std::string> out;
  for (const std::string& line : test::lines_of(test::read_file(log))) {
    // Both conditions must hold, so a line that mentions the class but doesn't start with an
    // action is passed over.
    if (line.starts_with("{\"action\"") &&
        line.find("\"class\":\"" + issue_class + "\"") != std::string::npos) {
      out.push_back(line);
    }
  }
  return out;
}

// The tests store these bytes under a .bmp name and expect them back unchanged as 7.jpg, so the
// extension of the output follows the content, not the name in the database.
const std::vector<uint8_t> kJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 'J', 'F', 'I', 'F'};

// Texts of every kind in a classic database: rich text with a picture, rich text whose
// styles cannot be read, HTML linking into the companion folder, a blank one.
FixtureDatabase text_database() {
  // The game takes id 1 and the four texts ids 2 to 5, which the expected rows and the log's
  // "game" field rely on.
  FixtureDatabase db;
  db.game(fixture_game("A", "B", "e2e4 e7e5", 1));
  db.text(rich_text("Notes", "Plain words", 7));
  // The carriage return separates two paragraphs, which the plain fallback writes with a blank
  // line between them.
  FixtureText broken = rich_text("Broken", "First\rSecond");
  broken.broken_styles = true;
  db.text(broken);
  // The title holds a percent sign and a comma, which the label must escape and the file name must
  // drop. The body has one companion link with a backslash, one with a slash, and a backslash
  // outside any companion link.
  db.text(html_text(
      "50% off, now",
      "<html><body><link href=\"Base.html\\style.css\"><a href=\"CBLink(tag_search_mask,a\\b)\">x</a>"
      "<img src=\"Base.html/pic.png\"></body></html>"));
  // A body of white space still gets a row, tagged with an empty label list, but no file is
  // written for it.
  db.text(html_text("Blank", "<html><body> \n </body></html>"));
  return db;
}

TEST(ChessbaseImport, TextsPicturesAndTheCompanionOfALooseDatabase) {
  TempDir dir;
  const std::string index =
      test::write_loose_parts(dir.file("in"), "Base", test::classic_parts(text_database()));
  // The companion folders carry the database's own name, "Base", with .bmp for pictures and .html
  // for the files that texts link to.
  dir.write("in/Base.bmp/7.bmp", kJpeg);
  dir.write("in/Base.html/style.css", "p{}");
  // A folder inside the companion, to check that files are copied and subfolders are not.
  fs::create_directories(dir.file("in/Base.html/sub"));
  const std::string out = dir.file("out");
  const test::RunResult r = import({index, "-o", out, "--error-log", dir.file("log.jsonl")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Games:      5\n"));
  // The rich text that falls back to plain paragraphs is noted in the error log only; it brings no
  // warning on the console.
  EXPECT_THAT(r.err, Not(HasSubstr("warning")));

  const Database db(out);
  // The closing 81 is two columns run together, 8 and 1, not one number. A text has no moves and a
  // null result. In the label the comma and the percent sign of the title become %2C and %25.
  EXPECT_EQ(
      db.column(
          "SELECT game_id || ' ' || white || ' ' || tags::VARCHAR || ' ' || move_count || ' ' || "
          "coalesce(result::VARCHAR, 'NULL') || ' ' || min_wp || min_bq FROM games WHERE tags IS NOT NULL "
          "ORDER BY game_id"),
      (std::vector<std::string>{
          "2 Notes ['text:notes.dj[en=Notes]'] 0 NULL 81",
          "3 Broken ['text:broken.dj[en=Broken]'] 0 NULL 81",
          "4 50% off, now ['text:50-off-now.html[en=50%25 off%2C now]'] 0 NULL 81",
          "5 Blank ['text:blank.html[]'] 0 NULL 81"}));
  EXPECT_EQ(db.one("SELECT headers::VARCHAR FROM games WHERE game_id = 2"),
            "{TextEvent=Fixture Open, TextSite=Testville, TextYear=2024}");

  const std::string notes = test::read_file(out + "/text/en/notes.dj");
  EXPECT_THAT(notes, HasSubstr("Plain words"));
  // The text lies two folders below the output, in text/en, so its links climb two levels before
  // going down into assets.
  EXPECT_THAT(notes, HasSubstr("](../../assets/pictures/7.jpg)"));
  EXPECT_EQ(test::read_bytes(out + "/assets/pictures/7.jpg"), kJpeg);
  // The rich text that cannot be converted is written as its plain paragraphs.
  EXPECT_EQ(test::read_file(out + "/text/en/broken.dj"), "First\n\nSecond\n");
  const std::vector<std::string> fallback =
      log_lines_of_class(dir.file("log.jsonl"), "text-format");
  ASSERT_EQ(fallback.size(), 1u) << test::read_file(dir.file("log.jsonl"));
  EXPECT_THAT(fallback[0], HasSubstr("\"action\":\"plain-text\""));
  EXPECT_THAT(fallback[0], HasSubstr("\"desc\":\"Broken\""));
  EXPECT_THAT(fallback[0], HasSubstr("\"game\":3"));
  // Links into the companion lead to the asset folder; its files are there, its folders not.
  EXPECT_EQ(
      test::read_file(out + "/text/en/50-off-now.html"),
      "<html><body><link href=\"../../assets/style.css\"><a href=\"CBLink(tag_search_mask,a/b)\">x</a>"
      "<img src=\"../../assets/pic.png\"></body></html>");
  EXPECT_EQ(test::read_file(out + "/assets/style.css"), "p{}");
  EXPECT_FALSE(fs::exists(out + "/assets/sub"));
  EXPECT_FALSE(fs::exists(out + "/text/en/blank.html"));
  EXPECT_THAT(test::read_file(out + "/database.meta"), HasSubstr("\"assetsDir\": \"assets\""));
  EXPECT_THAT(test::read_file(out + "/database.meta"), HasSubstr("\"title\": \"Base\""));
}

// The count is of texts, not of references: one text names the missing folder twice and the other
// not at all, so the number is 1 both in the warning and in the log's "detail".
TEST(ChessbaseImport, TextsThatNeedAMissingCompanionAreCountedOnce) {
  FixtureDatabase source;
  source.game(fixture_game("A", "B", "e2e4", 2));
  source.text(html_text(
      "Uses it", "<html><body><img src=\"Base.html\\a.png\"> Base.html\\b.png</body></html>"));
  source.text(html_text("Plain", "<html><body>nothing</body></html>"));
  Forms forms(source);
  // The same warning has two shapes, a JSON line with --progress and a plain sentence without it,
  // while the log entry must be identical in both.
  for (const bool progress : {false, true}) {
    SCOPED_TRACE(progress);
    const std::string out = forms.dir.file(progress ? "out-progress" : "out");
    std::vector<std::string> args = {forms.paths.cbv, "-o", out, "--error-log", out + ".log"};
    if (progress) args.push_back("--progress");
    const test::RunResult r = import(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(
        r.err,
        HasSubstr(progress ? "{\"type\":\"warning\",\"code\":\"text_assets_missing\",\"texts\":1}\n"
                           : "warning: companion html folder not found next to the database; text "
                             "images and styles were not imported (1 texts)\n"));
    // One entry stands for the whole import, so it has game 0 and an empty description instead of
    // naming a text.
    const std::vector<std::string> issue = log_lines_of_class(out + ".log", "text-assets");
    ASSERT_EQ(issue.size(), 1u);
    EXPECT_EQ(
        issue[0],
        "{\"action\":\"keep-reference\",\"class\":\"text-assets\",\"desc\":\"\",\"detail\":1,\"game\":0,"
        "\"message\":\"companion html folder not found next to the database; text images and styles were "
        "not imported\",\"offset\":0,\"ply\":0}");
    // Without a companion the backslashes stay as they are.
    EXPECT_EQ(test::read_file(out + "/text/en/uses-it.html"),
              "<html><body><img src=\"Base.html\\a.png\"> Base.html\\b.png</body></html>");
    // No companion and no pictures: no assetsDir.
    EXPECT_THAT(test::read_file(out + "/database.meta"), Not(HasSubstr("assetsDir")));
  }
}

// Points TMPDIR, which the program's temporary folder lives under, at a folder of its own
// for as long as the value lives.
class OwnTmpdir {
 public:
  // The folder is created before the variable changes, so it does not lie inside itself. Programs
  // started while the value lives inherit the new setting. Declare it ahead of the runs whose
  // temporary folders are to be checked.
  OwnTmpdir() : folder_("tmpdir") {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", folder_.str().c_str(), 1);
  }
  // An optional tells a variable that was unset from one that was set but empty; the first must be
  // removed again, not set to an empty string. This runs before the folder member is destroyed, so
  // the variable no longer points there by then.
  ~OwnTmpdir() {
    if (old_) {
      setenv("TMPDIR", old_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  // The program's temporary folders ("tavrik-{pid}") left in it.
  std::vector<std::string> left() const {
    // Other entries are ignored, so a test may keep its own folders here. The prefix is 7
    // characters long and must be followed by digits alone: "tavrik-412" counts, "tavrik-" and
    // "tavrik-4a" do not.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_.path())) {
      const std::string name = e.path().filename().string();
      if (name.size() > 7 && name.starts_with("tavrik-") &&
          name.find_first_not_of("0123456789", 7) == std::string::npos) {
        names.push_back(name);
      }
    }
    return names;
  }

 private:
  TempDir folder_;
  std::optional<std::string> old_;
};

// `n` one-move games, a guiding text as record `text_at` when given.
FixtureDatabase numbered_games(size_t n, std::optional<size_t> text_at = std::nullopt) {
  // With a text the database holds n + 1 records, and games from text_at on move up by one: with
  // text_at 9, record 8 is P8, record 9 the text and record 10 is P9. A text_at of n or more adds
  // no text.
  FixtureDatabase db;
  for (size_t i = 0; i < n; ++i) {
    if (text_at && i == *text_at) db.text(html_text("Text", "<html><body>t</body></html>"));
    std::string white = std::to_string(i);
    white.insert(0, 1, 'P');  // not "P" + ...: g++ 12 warns wrongly on that
    db.game(fixture_game(white, "Q", i % 2 == 0 ? "e2e4" : "d2d4", 2));
  }
  return db;
}

TEST(ChessbaseImport, SkipLimitOffsetAndProgress) {
  // 30 records; record 9 is a text, so the tenth record brings no progress line.
  Forms forms(numbered_games(29, 9));
  const uint64_t size = fs::file_size(forms.paths.classic);
  const std::string out = forms.dir.file("out");
  const test::RunResult r = import({forms.paths.classic, "-o", out, "--skip", "5", "--limit", "20",
                                    "--batch-size", "10", "--progress", "--game-id-offset", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Records 5 to 24: progress after records 19 (the 20th) only; bytes_read = 20 * size / 25.
  const std::string progress =
      "{\"type\":\"progress\",\"games\":15,\"moves\":14,\"errors\":0,\"bytes_read\":" +
      std::to_string(20 * size / 25) + "}\n";
  EXPECT_THAT(r.err, HasSubstr(progress));
  // The first and the last match being the same place means that there is exactly one progress
  // line.
  EXPECT_EQ(r.err.find("\"type\":\"progress\""), r.err.rfind("\"type\":\"progress\"")) << r.err;
  EXPECT_THAT(r.err, HasSubstr("{\"type\":\"complete\",\"games\":20,"));
  const Database db(out);
  // Record 5 is game P5; record 9 the text.
  EXPECT_EQ(db.one("SELECT min(game_id) || '-' || max(game_id) || ' ' || count(*) FROM games"),
            "101-120 20");
  // Ids start at the offset plus one and follow the records after the skip: record 5 gets 101, and
  // the text, record 9, gets 105.
  EXPECT_EQ(db.one("SELECT white FROM games WHERE game_id = 101"), "P5");
  EXPECT_EQ(db.one("SELECT white FROM games WHERE game_id = 105"), "Text");

  // A skip past the 30 records and a limit of zero both succeed with an empty database. The last
  // limit is the largest 64-bit value, where adding the skip of 28 would wrap; records 28 and 29
  // must still come through.
  for (const auto& [args, games] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--skip", "31"}, "0"},
           {{"--limit", "0"}, "0"},
           {{"--skip", "28", "--limit", "18446744073709551615"}, "2"}}) {
    // The arguments become part of the folder name, so each case writes to a folder of its own.
    const std::string o = forms.dir.file("out" + test::joined(args));
    std::vector<std::string> all = {forms.paths.twocb, "-o", o};
    all.insert(all.end(), args.begin(), args.end());
    const test::RunResult run = import(all);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Database(o).one("SELECT count(*) FROM games"), games) << test::joined(args);
  }
}

TEST(ChessbaseImport, WithoutAnOutputNothingIsWrittenAndEverythingCounted) {
  OwnTmpdir tmp;
  Forms forms(numbered_games(4, 2));
  for (const auto& [name, input] : forms.all()) {
    SCOPED_TRACE(name);
    const test::RunResult r = import({input, "--progress"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("{\"type\":\"complete\",\"games\":5,\"moves\":4,"));
    // An archive is still unpacked, its last progress line at its whole size.
    if (input.ends_with("v")) {
      const std::string head = "{\"type\":\"decompress\",\"bytes_read\":";
      // Searches from the end, since a run may print several of these lines and the last one is
      // the one that must show the full size.
      const size_t last = r.err.rfind(head);
      ASSERT_NE(last, std::string::npos) << r.err;
      const std::string rest = r.err.substr(last + head.size());
      const std::string done = rest.substr(0, rest.find(','));
      // The rest of the line must repeat the same number as the total: 500 read has to be followed
      // by a total of 500.
      EXPECT_EQ(rest.substr(0, rest.find('\n')), done + ",\"bytes_total\":" + done + "}");
    }
  }
  // Makes sure that the folder is not empty, as the loop below would otherwise pass without
  // looking at anything.
  EXPECT_EQ(fs::directory_iterator(forms.dir.path()) == fs::directory_iterator(), false);
  for (const auto& e : fs::recursive_directory_iterator(forms.dir.path())) {
    EXPECT_THAT(e.path().filename().string(), Not(testing::AnyOf("text", "assets", "database.db")));
  }
  EXPECT_THAT(tmp.left(), testing::IsEmpty());
}

// Both numbers are checked against the fixture's seven games, so the count command and the import
// cannot drift apart on any form.
TEST(ChessbaseImport, CountSaysHowManyGamesTheImportFinds) {
  Forms forms(numbered_games(7));
  for (const auto& [name, input] : forms.all()) {
    SCOPED_TRACE(name);
    const test::RunResult count = test::run_tavrik({"count", input});
    ASSERT_EQ(count.status, 0) << count.err;
    EXPECT_THAT(count.out, HasSubstr("{\"games\":7,"));
    const test::RunResult r = import({input, "--progress"});
    EXPECT_THAT(r.err, HasSubstr("{\"type\":\"complete\",\"games\":7,"));
  }
}

// The new database must avoid names the other one already uses. Its intro.dj moves the two new
// texts to intro-2 and intro-3, and its folders base and base-2 move the new assets to base-3.
TEST(ChessbaseImport, AppendToNamesTextsAndAssetsAroundTheOtherDatabase) {
  FixtureDatabase source;
  source.game(fixture_game("A", "B", "e2e4", 2));
  source.text(rich_text("Intro", "See", 7));
  source.text(rich_text("Intro", "Again"));
  TempDir dir;
  // Here the picture travels as a member of the archive, under its companion folder's name with a
  // backslash.
  const std::string cbv = dir.write("Base.cbv", test::cbv_bytes("Base", test::classic_parts(source),
                                                                {{"Base.bmp\\7.bmp", kJpeg}}));
  const std::string other = dir.file("other");
  fs::create_directories(other + "/assets/base");
  fs::create_directories(other + "/assets/base-2");
  dir.write("other/text/en/intro.dj", "taken");
  // This file lies in text and not in text/en, so it must not count as taken: intro-2.dj is still
  // given out.
  dir.write("other/text/intro-2.dj", "not a text folder entry");
  const std::string out = dir.file("out");
  const test::RunResult r = import({cbv, "-o", out, "--append-to", other});
  ASSERT_EQ(r.status, 0) << r.err;
  const Database db(out);
  EXPECT_EQ(db.column("SELECT tags[1] FROM games WHERE tags IS NOT NULL ORDER BY game_id"),
            (std::vector<std::string>{"text:intro-2.dj[en=Intro]", "text:intro-3.dj[en=Intro]"}));
  // The link inside the text must follow the renamed asset folder, or the picture would be looked
  // for among the other database's files.
  EXPECT_THAT(test::read_file(out + "/text/en/intro-2.dj"),
              HasSubstr("](../../assets/base-3/pictures/7.jpg)"));
  EXPECT_EQ(test::read_bytes(out + "/assets/base-3/pictures/7.jpg"), kJpeg);
  EXPECT_THAT(test::read_file(out + "/database.meta"), HasSubstr("\"assetsDir\": \"assets\""));
  // The other database is only looked at.
  EXPECT_EQ(test::read_file(other + "/text/en/intro.dj"), "taken");
  EXPECT_FALSE(fs::exists(other + "/assets/base-3"));
}

TEST(ChessbaseImport, AnUnsupportedRevisionIsRefusedBeforeAnythingIsMade) {
  TempDir dir;
  test::PartFiles parts = test::twocb_parts(numbered_games(2));
  // Part 0 is the index. Revision 1 goes with 208-byte records, so the pair of 1 and 192 matches
  // neither supported layout.
  parts[0].second = test::twocb::index_file(1, 192, {});
  const std::string loose = test::write_loose_parts(dir.file("loose"), "Base", parts);
  const std::string archive = dir.file("Base.2cbv");
  test::write_2cbv_file(archive, "Base", parts);
  for (const std::string& input : {loose, archive}) {
    SCOPED_TRACE(input);
    const std::string out = dir.file("out");
    const test::RunResult r = import({input, "-o", out, "--error-log", dir.file("log/e.jsonl")});
    // Status 2 sets a refused revision apart from the failures that end with 1. The JSON line and
    // the plain sentence both appear although --progress is not given.
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err,
              "{\"type\":\"fatal\",\"code\":\"unsupported_version\",\"format\":\"2cbh\",\"revision\":1,"
              "\"record_size\":192}\nUnsupported .2cbh index revision 1 (192-byte records); this importer reads "
              "revisions 0 (192-byte records) and 1 (208-byte records)\n");
    // Neither the output folder nor the log's parent folder may exist, which shows that the check
    // comes before either is created. Both inputs share these paths, so a leftover of the first
    // would also fail the second.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir.file("log")));
  }
}

TEST(ChessbaseImport, FailuresEndTheRunAndTakeTheTemporaryFolderAway) {
  OwnTmpdir tmp;
  TempDir dir;
  const test::PartFiles classic = test::classic_parts(numbered_games(3));
  test::PartFiles no_moves = classic;
  no_moves.erase(no_moves.begin() + 1);  // the .cbg
  const std::string without_cbg = dir.write("NoMoves.cbv", test::cbv_bytes("Base", no_moves));
  // Half of a valid archive, so that unpacking fails on input that begins correctly.
  std::vector<uint8_t> cut = test::cbv_bytes("Base", classic);
  cut.resize(cut.size() / 2);
  const std::string broken = dir.write("Broken.cbv", cut);
  const std::string loose = test::write_loose_parts(dir.file("loose"), "Base", no_moves);
  struct Case {
    std::string input;
    std::string message;
  };
  // The cut archive has an empty message, which matches whatever is printed, so for that case the
  // status and the removed temporary folder are what counts.
  for (const Case& c :
       std::vector<Case>{{without_cbg, "CBV archive must contain .cbh and .cbg files\n"},
                         {broken, ""},
                         {loose, "Cannot open " + dir.file("loose/Base.cbg") + ": No such file"}}) {
    SCOPED_TRACE(c.input);
    const test::RunResult r =
        import({c.input, "-o", dir.file("out-" + fs::path(c.input).stem().string())});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_THAT(tmp.left(), testing::IsEmpty());
  }
}

TEST(ChessbaseImport, ExitOnErrorStopsAfterTheFirstDroppedGame) {
  OwnTmpdir tmp;
  FixtureDatabase source = numbered_games(3);
  FixtureGame bad = fixture_game("Bad", "Q", "e2e4", 2);
  bad.undecodable = true;
  // Inserted as the second record, so one good game precedes it and two follow. That separates
  // going on, with three games kept, from stopping, with one.
  source.records.insert(source.records.begin() + 1, test::FixtureRecord{bad, std::nullopt});
  Forms forms(source);
  for (const auto& [name, input] : forms.all()) {
    SCOPED_TRACE(name);
    const std::string log = forms.dir.file(name + ".log");
    // Both runs write the same log. The two lines expected after the second run show that it
    // starts the file anew instead of adding to it.
    const test::RunResult kept_going = import({input, "--error-log", log});
    EXPECT_EQ(kept_going.status, 0) << kept_going.err;
    EXPECT_THAT(kept_going.err, HasSubstr("game 2: decode error at cbg_offset "));
    EXPECT_THAT(kept_going.err, HasSubstr("Games:      3\n"));
    const test::RunResult stopped =
        import({input, "-o", forms.dir.file(name + "-out"), "--exit-on-error", "--error-log", log});
    EXPECT_EQ(stopped.status, 1) << stopped.err;
    // A stopped run prints no closing summary on the console, yet the log still ends with its
    // summary line.
    EXPECT_THAT(stopped.err, Not(HasSubstr("Games:")));
    const std::vector<std::string> lines = test::lines_of(test::read_file(log));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr("\"class\":\"decode\""));
    EXPECT_THAT(lines[1], HasSubstr("\"errors\":1,\"games\":1,"));
    EXPECT_THAT(tmp.left(), testing::IsEmpty());
  }
}

TEST(ChessbaseImport, GameIdsNeverWrap) {
  OwnTmpdir tmp;
  for (const bool text_last : {false, true}) {
    SCOPED_TRACE(text_last);
    Forms forms(numbered_games(2, text_last ? std::optional<size_t>(1) : std::nullopt));
    for (const std::string& input : {forms.paths.classic, forms.paths.twocbv}) {
      // The first record takes 2147483647, the largest 32-bit signed value, and the second would
      // need 2147483648. That second record is a game in one pass and the text in the other, so
      // both kinds must be checked.
      const test::RunResult r =
          import({input, "-o", forms.dir.file("out" + fs::path(input).extension().string()),
                  "--game-id-offset=2147483646"});
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_THAT(r.err, HasSubstr("Game id 2147483648 would pass the largest game id 2147483647"));
    }
    // One id short of the largest is enough for two records.
    const test::RunResult fits = import({forms.paths.cbv, "--game-id-offset=2147483645"});
    EXPECT_EQ(fits.status, 0) << fits.err;
  }
  EXPECT_THAT(tmp.left(), testing::IsEmpty());
}

TEST(ChessbaseImport, ATextThatCannotBeWrittenIsReportedAndStillLabelled) {
  Forms forms(numbered_games(1, 0));
  const std::string out = forms.dir.file("out");
  // A plain file with the folder's name makes creating text/en fail without any need for file
  // permissions.
  forms.dir.write("out/text", "a file where the folder belongs");
  const test::RunResult r = import({forms.paths.twocb, "-o", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("warning: cannot write " + out + "/text/en: "));
  // The row keeps its label although the file is absent: a text that can't be written costs a
  // warning, not the record or the run.
  EXPECT_EQ(Database(out).one("SELECT tags[1] FROM games WHERE game_id = 1"),
            "text:text.html[en=Text]");
}

TEST(ChessbaseImport, OptionalPartsMissingOrEmpty) {
  TempDir dir;
  const FixtureDatabase source = sample_database();
  for (const bool twocb : {false, true}) {
    SCOPED_TRACE(twocb);
    // The order of the parts matters here: the first two are the index and the game file, and all
    // later ones count as optional.
    test::PartFiles parts = twocb ? test::twocb_parts(source) : test::classic_parts(source);
    // Only the index and the game file stay; the others are left out, then written empty.
    test::PartFiles required(parts.begin(), parts.begin() + 2);
    for (const bool empty : {false, true}) {
      test::PartFiles files = required;
      if (empty) {
        // Each optional part is given again with no bytes. An empty file and an absent one must
        // have the same outcome, so both passes share the checks below.
        for (size_t k = 2; k < parts.size(); ++k) files.push_back({parts[k].first, {}});
        if (!twocb) files.push_back({"cbj", {}});
      }
      const std::string folder =
          dir.file(std::string(twocb ? "twocb" : "classic") + (empty ? "-empty" : ""));
      const std::string index = test::write_loose_parts(folder, "Base", files);
      const test::RunResult r = import({index, "-o", folder + "/out"});
      ASSERT_EQ(r.status, 0) << r.err;
      const Database db(folder + "/out");
      EXPECT_EQ(db.one("SELECT count(*) FROM games WHERE tags IS NULL"), "3");
      // Player names live in the parts left out, so the three games are stored with a null White;
      // the comments are lost in the same way.
      EXPECT_EQ(db.one("SELECT count(*) FROM games WHERE white IS NOT NULL AND tags IS NULL"), "0");
      EXPECT_EQ(db.one("SELECT count(*) FROM annotations"), "0");
    }
  }
}

TEST(ChessbaseImport, ADamaged2cbaRecordWarnsInPlainText) {
  FixtureDatabase source;
  source.game(fixture_game("A", "B", "e2e4 e7e5", 2, {{1, "kept", "", 0}}));
  test::PartFiles parts = test::twocb_parts(source);
  // The same record without its terminator: the items before the end are kept.
  std::vector<uint8_t> notes(4, 0);
  // The record is built from the same comment but with its terminator switched off, and is placed
  // behind four zero bytes. Part 2 is the annotation file it replaces.
  const std::vector<uint8_t> record =
      test::twocb::annotation_record({{0, {test::twocb::text_item(false, 0, "kept")}}}, false);
  notes.insert(notes.end(), record.begin(), record.end());
  parts[2].second = notes;
  TempDir dir;
  const std::string index = test::write_loose_parts(dir.str(), "Base", parts);
  const test::RunResult r = import({index, "-o", dir.file("out"), "--progress"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The warning stays plain text even with --progress, and it comes directly before the final JSON
  // line.
  EXPECT_THAT(r.err,
              HasSubstr("warning: 2cba record: truncated before the terminator; rest of the record "
                        "skipped\n{\"type\":\"complete\""));
  EXPECT_EQ(Database(dir.file("out")).one("SELECT comment FROM annotations"), "kept");
}

TEST(ChessbaseImport, TheSameOnOneAndOnSeveralWorkers) {
  // Enough records for several blocks: games with notes, dropped games, texts, empty slots.
  FixtureDatabase source;
  // Over the 300 rounds this adds 8 games that do not decode, 6 texts and 5 empty slots, scattered
  // so that ids, drops and gaps fall at different places in the blocks.
  for (int i = 0; i < 300; ++i) {
    FixtureGame g = fixture_game("W", "B", i % 3 == 0 ? "e2e4 e7e5 ( c7c5 ) g1f3" : "d2d4 d7d5", 2,
                                 {{1, "note", "", 1}});
    g.undecodable = i % 37 == 5;
    source.game(g);
    if (i % 50 == 7) source.text(html_text("T", "<html><body>x</body></html>"));
    if (i % 61 == 3) source.empty_slot();
  }
  Forms forms(source);
  for (const auto& [name, input] : forms.all()) {
    SCOPED_TRACE(name);
    std::vector<std::string> outcomes;
    for (const int workers : {1, 5}) {
      // The worker count reaches the program through its environment. It is removed again before
      // the status is asserted, since a failing assertion leaves the function and the setting
      // would otherwise reach later tests.
      setenv("TAVRIK_IMPORT_WORKERS", std::to_string(workers).c_str(), 1);
      const std::string out = forms.dir.file(name + "-" + std::to_string(workers));
      const test::RunResult r = import({input, "-o", out, "--error-log", out + ".log", "--progress",
                                        "--batch-size", "16", "--skip", "3"});
      unsetenv("TAVRIK_IMPORT_WORKERS");
      ASSERT_EQ(r.status, 0) << r.err;
      const Database db(out);
      // Messages, log, games and annotations are joined into one string, so a change in the order
      // of the output counts as a difference, not just a change in the data.
      std::string all = r.err + test::read_file(out + ".log");
      for (const std::string& row :
           db.column("SELECT (game_id, white, tags, move_tree, headers)::VARCHAR FROM games "
                     "ORDER BY game_id")) {
        all += row + "\n";
      }
      for (
          const std::string& row : db.column(
              "SELECT (game_id, move_id, comment, nags)::VARCHAR FROM annotations ORDER BY game_id, move_id")) {
        all += row + "\n";
      }
      outcomes.push_back(all);
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
    // The first bad game is number 5. After the skip of 3, game 3 takes id 1, the empty slot none
    // and game 4 id 2, so the bad one is reported as game 3.
    EXPECT_THAT(outcomes[0], HasSubstr("game 3: decode error at cbg_offset "));
    EXPECT_THAT(outcomes[0], HasSubstr("\"type\":\"progress\""));
  }
}

TEST(ChessbaseImport, TheErrorLogNeverNamesAPartOfTheInput) {
  Forms forms(numbered_games(2));
  const std::string moves = forms.dir.file("classic/Base.cbg");
  const std::string names = forms.dir.file("twocb/Base.2lid");
  const std::vector<uint8_t> kept = test::read_bytes(moves);
  // One part of each loose form other than the index given on the command line, so the check has
  // to know the neighbouring files too.
  for (const auto& [input, part] : std::vector<std::pair<std::string, std::string>>{
           {forms.paths.classic, moves}, {forms.paths.twocb, names}}) {
    const test::RunResult r = import({input, "--error-log", part});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "error: --error-log must not name the input file " + part + "\n");
  }
  // The refusal must come before the log is opened for writing, as that could destroy the moves.
  EXPECT_EQ(test::read_bytes(moves), kept);
}

TEST(ChessbaseImport, AnInterruptedArchiveImportLeavesNoTemporaryFolder) {
  OwnTmpdir tmp;
  // One batch per game keeps the import busy long after its first progress line.
  Forms forms(numbered_games(3000));
  const std::string out = forms.dir.file("out");
  test::Child child =
      test::start_tavrik({forms.paths.cbv, "-o", out, "--progress", "--batch-size", "1"});
  // Waiting for the second game's line guarantees that the archive is unpacked and the import is
  // under way when the signal arrives.
  ASSERT_TRUE(child.wait_for_line("{\"type\":\"progress\",\"games\":2,")) << child.err();
  child.send(SIGTERM);
  const test::RunResult r = child.wait();
  // 143 is 128 plus 15, the number of SIGTERM: the program ends by itself after cleaning up.
  EXPECT_EQ(r.status, 143) << r.err;
  EXPECT_TRUE(r.err.ends_with("Import interrupted by SIGTERM\n")) << r.err;
  // A missing database.meta marks the output as unfinished.
  EXPECT_FALSE(fs::exists(out + "/database.meta"));
  EXPECT_THAT(tmp.left(), testing::IsEmpty());
}

// A signal while a large archive is unpacked: the unpacking stops within a block or chunk,
// not at its end, and the run ends with the first signal's status, even when a second
// signal follows; the temporary folder is gone either way.
struct UnpackStop {
  const char* name;
  bool twocb;
  // Sent in this order; the first one decides the expected status and message.
  std::vector<int> signals;
};

// GoogleTest finds this by name and prints the form's name in failures, instead of the raw bytes
// of the struct.
void PrintTo(const UnpackStop& stop, std::ostream* os) { *os << stop.name; }

class ArchiveUnpackStop : public testing::TestWithParam<UnpackStop> {
 protected:
  // Two games and a large picture member that packs small: in a .2cbv, 256 MiB in one DEFLATE
  // member; in a .cbv, 4 MiB of stored blocks (progress counts the archive's bytes, so its
  // first line comes after them), then 1 GiB in blocks of runs, which unpack much faster.
  static std::string archive(const TempDir& dir, bool twocb) {
    const FixtureDatabase db = numbered_games(2);
    const std::string path = dir.file(twocb ? "Base.2cbv" : "Base.cbv");
    const std::string picture_name = "Base.bmp\\big.bmp";
    if (twocb) {
      test::write_2cbv_file(path, "Base", test::twocb_parts(db),
                            {{picture_name, std::vector<uint8_t>(uint64_t{256} << 20, 'p')}});
      return path;
    }
    std::vector<test::CbvMemberFields> members;
    for (const auto& [ext, bytes] : test::classic_parts(db)) {
      members.push_back({"Base." + ext, test::cbv_stored_member(bytes)});
    }
    // One byte more than 4 MiB, so the archive's stored part alone carries the unpacking past the
    // point where the first progress line appears.
    test::Bytes picture = test::cbv_stored_member(test::Bytes((4 << 20) + 1, 'p'));
    // 16 runs of 4,114 bytes per flag word, 20 flag words per block.
    test::Bytes tokens;
    // A block takes 20 × (2 + 16 × 3) = 1,000 bytes of tokens and unpacks to 20 × 16 × 4,114 =
    // 1,316,480 bytes.
    for (int word = 0; word < 20; ++word) {
      tokens.insert(tokens.end(), {0xFF, 0xFF});
      for (int run = 0; run < 16; ++run) tokens.insert(tokens.end(), {0x1F, 0xFF, 'p'});
    }
    const test::Bytes block = test::cbv_lz_block(tokens);
    // Counts unpacked bytes, not archive bytes: 816 blocks are needed to reach 1 GiB, less than a
    // megabyte of tokens in all.
    for (uint64_t out = 0; out < uint64_t{1} << 30; out += 20 * 16 * 4114)
      picture.insert(picture.end(), block.begin(), block.end());
    members.push_back({picture_name, std::move(picture)});
    test::write_file(path, test::cbv_archive(140, members));
    return path;
  }
};

// Whether the last unpacking progress line says the whole archive was unpacked.
bool unpacked_to_the_end(const std::string& err) {
  // Compares the number read with the total on that line: 500 of 500 is the end, 480 of 500 is
  // not. Without any such line the answer is false.
  const std::string head = "{\"type\":\"decompress\",\"bytes_read\":";
  const size_t last = err.rfind(head);
  if (last == std::string::npos) return false;
  const std::string rest = err.substr(last + head.size());
  const std::string done = rest.substr(0, rest.find(','));
  return rest.substr(0, rest.find('\n')) == done + ",\"bytes_total\":" + done + "}";
}

TEST_P(ArchiveUnpackStop, StopsTheUnpackingAndRemovesTheTemporaryFolder) {
  const UnpackStop& stop = GetParam();
  OwnTmpdir tmp;
  TempDir work;
  const std::string out = work.file("out");
  test::Child child = test::start_tavrik({archive(work, stop.twocb), "-o", out, "--progress"});
  // The first line comes after 4 MiB, long before the end.
  ASSERT_TRUE(child.wait_for_line("{\"type\":\"decompress\",")) << child.err();
  child.send(stop.signals[0]);
  // The result of the wait is ignored because the program may already be ending and print no
  // further line; the next signal is sent either way.
  for (size_t i = 1; i < stop.signals.size(); ++i) {
    // Still unpacking if another line comes; the signal then finds the first one taken.
    (void)child.wait_for_line("{\"type\":\"decompress\",");
    child.send(stop.signals[i]);
  }
  const test::RunResult r = child.wait();
  // No signal may have killed the process: it must catch the signal, clean up and exit by itself
  // with 130 for SIGINT or 143 for SIGTERM.
  EXPECT_EQ(r.signal, 0);
  const int first = stop.signals[0];
  EXPECT_EQ(r.status, 128 + first) << r.err;
  EXPECT_TRUE(r.err.ends_with(std::string("Import interrupted by ") +
                              (first == SIGINT ? "SIGINT\n" : "SIGTERM\n")))
      << r.err;
  // Proves that the run stopped midway: a program that unpacked everything and only then noticed
  // the signal would give the same status and message.
  EXPECT_FALSE(unpacked_to_the_end(r.err)) << r.err;
  EXPECT_FALSE(fs::exists(out + "/database.meta"));
  EXPECT_THAT(tmp.left(), testing::IsEmpty());
}

// The last case sends two different signals, so the status shows which one was honoured: 143 for
// the first, not 130 for the second.
INSTANTIATE_TEST_SUITE_P(
    Signals, ArchiveUnpackStop,
    testing::Values(UnpackStop{"cbv_SIGINT", false, {SIGINT}},
                    UnpackStop{"cbv_SIGTERM", false, {SIGTERM}},
                    UnpackStop{"cbv_SIGINT_twice", false, {SIGINT, SIGINT}},
                    UnpackStop{"twocbv_SIGINT", true, {SIGINT}},
                    UnpackStop{"twocbv_SIGTERM", true, {SIGTERM}},
                    UnpackStop{"twocbv_SIGINT_twice", true, {SIGINT, SIGINT}},
                    UnpackStop{"twocbv_SIGTERM_then_SIGINT", true, {SIGTERM, SIGINT}}),
    [](const testing::TestParamInfo<UnpackStop>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrik
