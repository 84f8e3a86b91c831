// The SCID import loop end to end: companion files, selection of games, progress lines,
// --exit-on-error, the error log, the manifest, the summary, and database.db read back.
#include "import/scid_import.h"
#include "import/import_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>

#include "core/scid_test_support.h"
#include "support/duck_query.h"
#include "support/files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using namespace test;
using testing::HasSubstr;
using testing::Not;
using test::TempDir;

// A read-only look at an imported database.
struct Database : test::DuckFile {
  // A failed open is recorded with ADD_FAILURE, which does not stop the test, so the queries after
  // it still run and may add failures of their own.
  explicit Database(const std::string& path) : DuckFile(path) {
    if (!ok()) ADD_FAILURE() << "cannot open " << path << ": " << open_error();
  }
};

// A SCID 4 base of `n` one-move games; entry i names player i as White.
void write_small_scid4(const std::string& stem, size_t n, const Bytes& record = {}) {
  // An empty `record` argument selects this default game, so a caller cannot ask for a zero-length
  // one.
  Record r;
  put(r.moves, {0xCF});  // 1. e4
  const Bytes game = record.empty() ? r.bytes() : record;
  // Every entry describes the same single record: the game file holds it once, and no entry sets a
  // game offset of its own.
  std::vector<ScidIndexEntry> entries(n);
  std::vector<Sn4Record> players;
  for (size_t i = 0; i < n; ++i) {
    entries[i].game_length = static_cast<uint32_t>(game.size());
    entries[i].white = static_cast<uint32_t>(i);
    entries[i].black = static_cast<uint32_t>(n);  // beyond the list: no name
    std::string name = std::to_string(i);
    name.insert(0, 1, 'P');
    // The last field matches the front coding of SCID 4 name files: the first name has no
    // predecessor to share with, and each later one shares at least the leading P with the name
    // before it.
    players.push_back({static_cast<uint32_t>(i), name, i == 0 ? 0u : 1u});
  }
  test::write_file(stem + ".si4", si4_file(entries));
  test::write_file(stem + ".sn4", sn4_file({players}));
  test::write_file(stem + ".sg4", game);
}

ImportConfig with_output(const std::string& output) {
  ImportConfig config;
  config.output_dir = output;
  return config;
}

// For runs that must succeed. The capture is closed before the status is checked, and since the
// check is not fatal the captured text is returned either way.
std::string run_captured(const std::string& input, bool scid4, ImportConfig config) {
  testing::internal::CaptureStderr();
  const Status imported = run_scid_import(input, scid4, std::move(config));
  std::string captured = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(imported.is_ok()) << imported.message();
  return captured;
}

TEST(ScidImport, RealFixtureIntoTheNativeDatabase) {
  TempDir dir;
  const std::string out = dir.str() + "/out";
  ImportConfig config = with_output(out);
  config.progress = true;
  // Ids start one past the offset, so the eight games become 11 to 18, and the queries below
  // address the first game as 11.
  config.game_id_offset = 10;
  const std::string err = run_captured(fixture("games.si4"), true, config);
  // The comma after the 8 is part of the match; without it a count such as 80 would pass too.
  EXPECT_THAT(err, HasSubstr("{\"type\":\"complete\",\"games\":8,"));
  EXPECT_THAT(err, HasSubstr("\"errors\":0,"));

  Database db(out + "/database.db");
  EXPECT_EQ(db.one("SELECT count(*) FROM games"), "8");
  EXPECT_EQ(db.one("SELECT min(game_id) || '-' || max(game_id) FROM games"), "11-18");
  // In SQL, joining with || yields NULL as soon as one operand is NULL, so this one comparison
  // also proves that none of the seven columns is missing.
  EXPECT_EQ(db.one("SELECT white || '|' || black || '|' || eco || '|' || date || '|' || result || '|' || "
                   "annotator || '|' || time_control FROM games WHERE game_id = 11"),
            "Alpha, Anna|Beta, Bert|C67|20210314|1|Critic, C|40/7200");
  EXPECT_EQ(db.one("SELECT headers['EventDate'] FROM games WHERE game_id = 11"), "2021.03.10");
  EXPECT_EQ(db.one("SELECT starting_fen FROM games WHERE game_id = 12"),
            "r3k2r/1P6/8/8/3p4/8/4P3/R3K2R b KQkq - 0 20");
  EXPECT_EQ(db.one("SELECT result FROM games WHERE game_id = 14"), "4");
  EXPECT_EQ(db.one("SELECT starting_comment FROM annotations WHERE game_id = 11 AND move_id = 0"), "A sharp game.");
  EXPECT_EQ(db.one("SELECT CAST(nags AS VARCHAR) FROM annotations WHERE game_id = 11 AND move_id = 0"), "[1]");
  EXPECT_EQ(db.one("SELECT count(*) FROM annotations WHERE game_id = 11"), "9");
  // Names the game lacks must arrive as NULL, not as an empty string or a placeholder.
  EXPECT_EQ(db.one("SELECT site IS NULL AND round IS NULL FROM games WHERE game_id = 15"), "true");

  const std::string manifest = test::read_file(out + "/database.meta");
  // The title is the input's file name without its extension: games.si4 gives "games".
  EXPECT_THAT(manifest, HasSubstr("\"title\": \"games\""));
  EXPECT_THAT(manifest, Not(HasSubstr("assetsDir")));
}

TEST(ScidImport, SkipAndLimitSelectIndexEntries) {
  TempDir dir;
  const std::string stem = dir.str() + "/base";
  write_small_scid4(stem, 100);
  struct Case {
    uint64_t skip;
    std::optional<uint64_t> limit;
    std::string whites;
  };
  // The rows cover a plain window, a skip past the 100 entries (no games, yet no error), a limit
  // so large that skip + limit would wrap (97 plus the 64-bit maximum is 96, which would select
  // nothing), no limit, and a limit of 0, which means no games and differs from an absent one.
  const std::vector<Case> cases = {
      {5, 3, "P5,P6,P7"},
      {200, std::nullopt, ""},
      {97, std::numeric_limits<uint64_t>::max(), "P97,P98,P99"},
      {98, std::nullopt, "P98,P99"},
      {0, 0, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own output folder, so rows of an earlier case cannot show up in a later
    // one.
    const std::string out = dir.str() + "/out" + std::to_string(n++);
    ImportConfig config = with_output(out);
    config.skip = c.skip;
    config.limit = c.limit;
    const std::string err = run_captured(stem + ".si4", true, config);
    // Names are counted as commas plus one, which would give 1 for the empty string, hence the
    // separate branch.
    const size_t games = c.whites.empty() ? 0 : std::count(c.whites.begin(), c.whites.end(), ',') + 1;
    EXPECT_THAT(err, HasSubstr("Games:      " + std::to_string(games) + "\n"));
    Database db(out + "/database.db");
    // string_agg over no rows is NULL; coalesce turns that into the empty string the empty cases
    // expect. The ORDER BY inside it fixes the order of the names.
    EXPECT_EQ(db.one("SELECT coalesce(string_agg(white, ',' ORDER BY game_id), '') FROM games"), c.whites) << c.skip;
    if (!c.whites.empty()) {
      // Ids number the imported games, not the index entries: with skip 5, P5 still gets id 1.
      EXPECT_EQ(db.one("SELECT min(game_id) FROM games"), "1");
      EXPECT_EQ(db.one("SELECT count(*) FROM games WHERE black IS NOT NULL"), "0");
    }
  }
}

// Progress lines give the position in the index, while the complete line gives the games imported.
// With 3 of 25 entries skipped, the line at 10 shows 10 - 3 = 7 moves, the one at 20 shows 17, and
// the final line reports 22 games.
TEST(ScidImport, ProgressLinesCountSkippedEntries) {
  TempDir dir;
  const std::string stem = dir.str() + "/base";
  write_small_scid4(stem, 25);
  ImportConfig config;
  config.progress = true;
  config.batch_size = 10;
  config.skip = 3;
  const std::string err = run_captured(stem + ".si4", true, config);
  // A 182-byte header and 47 bytes per entry make 1357 bytes. The expected bytes_read is the share
  // of the index passed so far, in integer arithmetic: 1357 * 10 / 25 = 542.
  const uint64_t index_length = 182 + 25 * 47;
  EXPECT_THAT(err, HasSubstr("{\"type\":\"progress\",\"games\":10,\"moves\":7,\"errors\":0,\"bytes_read\":" +
                             std::to_string(index_length * 10 / 25) + "}\n"));
  EXPECT_THAT(err, HasSubstr("{\"type\":\"progress\",\"games\":20,\"moves\":17,"));
  EXPECT_THAT(err, Not(HasSubstr("\"games\":30")));
  EXPECT_THAT(err, HasSubstr("{\"type\":\"complete\",\"games\":22,\"moves\":22,\"errors\":0,"));
  // Different values for the four arguments pin their order: games, moves, errors, bytes read.
  EXPECT_EQ(progress_line(10, 1, 2, 0), "{\"type\":\"progress\",\"games\":10,\"moves\":1,\"errors\":2,\"bytes_read\":0}\n");
}

TEST(ScidImport, BadGamesAreCountedAndTheErrorLogHoldsOnlyItsSummary) {
  TempDir dir;
  const std::string stem = dir.str() + "/base";
  write_small_scid4(stem, 3);
  // The third entry points past the end of the game file.
  Bytes index = test::read_bytes(stem + ".si4");
  // 182 passes the header and 2 * 47 the first two entries; + 3 is then the last byte of the third
  // entry's four-byte game offset.
  index[182 + 2 * 47 + 3] = 0x40;
  test::write_file(stem + ".si4", index);
  ImportConfig config = with_output(dir.str() + "/out");
  // Nothing here creates the log folder, so the import has to make it before it can write the
  // file.
  config.error_log = dir.str() + "/log/errors.jsonl";
  config.batch_size = 0;  // a batch after every entry, an empty one after the failed game
  const std::string err = run_captured(stem + ".si4", true, config);
  EXPECT_THAT(err, HasSubstr("Games:      2\n"));
  EXPECT_THAT(err, HasSubstr("Errors:     1\n"));
  const std::vector<std::string> lines = test::lines_of(test::read_file(*config.error_log));
  EXPECT_EQ(lines.size(), 1u);
  // The size check above is not fatal, so the empty case is guarded before lines[0] is read. The
  // failed game appears under errors, while issues and logged stay 0.
  EXPECT_EQ(lines.empty() ? "" : lines[0],
            "{\"breakdown\":[],\"errors\":1,\"games\":2,\"issues\":0,\"logged\":0,\"truncated\":0,\"type\":\"summary\"}");
  Database db(dir.str() + "/out/database.db");
  EXPECT_EQ(db.one("SELECT count(*) FROM games"), "2");
}

TEST(ScidImport, EmptyIndexStillFinishes) {
  TempDir dir;
  const std::string stem = dir.str() + "/empty";
  write_small_scid4(stem, 0);
  Bytes index = test::read_bytes(stem + ".si4");
  // A base without entries is the bare header. This also confirms the 182 used for index
  // arithmetic in the other tests.
  ASSERT_EQ(index.size(), 182u);
  ImportConfig config = with_output(dir.str() + "/out");
  config.error_log = dir.str() + "/errors.jsonl";
  const std::string err = run_captured(stem + ".si4", true, config);
  EXPECT_THAT(err, HasSubstr("Games:      0\n"));
  EXPECT_TRUE(std::filesystem::exists(dir.str() + "/out/database.meta"));
  EXPECT_TRUE(std::filesystem::exists(dir.str() + "/errors.jsonl"));
}

TEST(ScidImport, Scid5BaseFromBytes) {
  TempDir dir;
  const std::string stem = dir.str() + "/five";
  Record r;
  put(r.tags, {243, 4, 'A', 'n', 'n', 'o'});
  // The 12 between the two moves marks where a comment belongs; its text is kept apart in
  // r.comments. It follows the first move, so it is read back at move_id 0.
  put(r.moves, {0xCF, 12, 0xCF});
  // A hex escape runs on for as long as hex digits follow. It ends here because n is not one; a
  // letter from a to f would have been swallowed.
  r.comments = {"Sch\xf6n"};  // Latin-1
  const Bytes game = r.bytes();
  Bytes sg5(7 + game.size(), 0);  // the record does not start at 0
  std::copy(game.begin(), game.end(), sg5.begin() + 7);
  ScidIndexEntry e;
  e.game_offset = 7;
  e.game_length = static_cast<uint32_t>(game.size());
  // Ids count separately within each kind of name, in file order. White 1 is therefore the second
  // player written below, Caruana, and event 0 and site 0 are the first of their kinds although
  // they come third and fourth.
  e.white = 1;
  e.black = 0;
  e.event = 0;
  e.site = 0;
  e.date = packed_date(2024, 2, 29);
  e.event_date = packed_date(2024, 2, 1);
  e.eco = 1;
  // The index and the database use different result codes: this 3 is read back as 5.
  e.result = 3;
  e.white_elo = 2750;
  // The same entry is written twice so that the limit of 1 has something to leave out.
  test::write_file(stem + ".si5", si5_file({e, e}));
  Bytes sn5;
  put_sn5(sn5, 0, "Nakamura, H");
  put_sn5(sn5, 0, "Caruana, F");
  put_sn5(sn5, 1, "Candidates");
  put_sn5(sn5, 2, "Toronto");
  test::write_file(stem + ".sn5", sn5);
  test::write_file(stem + ".sg5", sg5);

  ImportConfig config = with_output(dir.str() + "/out");
  config.limit = 1;
  run_captured(stem + ".si5", false, config);
  Database db(dir.str() + "/out/database.db");
  EXPECT_EQ(db.one("SELECT count(*) FROM games"), "1");
  EXPECT_EQ(db.one("SELECT white || '|' || black || '|' || event || '|' || site || '|' || date || '|' || eco || '|' || "
                   "result || '|' || white_elo || '|' || annotator || '|' || headers['EventDate'] FROM games"),
            "Caruana, F|Nakamura, H|Candidates|Toronto|20240229|A00|5|2750|Anno|2024.02.01");
  EXPECT_EQ(db.one("SELECT comment FROM annotations WHERE move_id = 0"), "Schön");
  EXPECT_EQ(db.one("SELECT round IS NULL FROM games"), "true");
}

// A run that fails: its exit status, and what reaches standard error with the message the
// command layer prints of it.
struct Ended {
  int status;
  std::string err;
};

// Counterpart of run_captured that does not itself require a failure; callers check the status. An
// empty message adds no newline, so a silent failure leaves err exactly as the import wrote it.
Ended run_failing(const std::string& input, bool scid4, ImportConfig config) {
  testing::internal::CaptureStderr();
  const Status imported = run_scid_import(input, scid4, std::move(config));
  std::string err = testing::internal::GetCapturedStderr();
  if (!imported.message().empty()) err += imported.message() + "\n";
  return Ended{imported.exit_status(), err};
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder.
class ScidImportFailure : public testing::Test {
 protected:
  std::string str() const { return folder_.str(); }

  TempDir folder_{"scid-failure"};
};

TEST_F(ScidImportFailure, MissingGameFileAfterTheOutputIsSetUp) {
  const std::string stem = str() + "/base";
  write_small_scid4(stem, 2);
  const std::string out = str() + "/out";
  std::filesystem::remove(stem + ".sg4");
  const Ended r = run_failing(stem + ".si4", true, with_output(out));
  EXPECT_EQ(r.status, 1);
  // Comparing the whole text, not a part of it, also shows that no summary or progress line was
  // printed before the failure.
  EXPECT_EQ(r.err, "Required file not found: " + stem + ".sg4\n");
  // The output side was set up before the checks and stays.
  EXPECT_TRUE(std::filesystem::exists(out + "/database.db"));
  Database db(out + "/database.db");
  EXPECT_EQ(db.one("SELECT count(*) FROM games"), "0");
}

TEST_F(ScidImportFailure, MissingNameBaseOrIndex) {
  const std::string stem = str() + "/base";
  write_small_scid4(stem, 2);
  // With both companions gone only the name base is reported, which fixes the order of the checks:
  // .sn4 before .sg4, ending at the first one missing.
  std::filesystem::remove(stem + ".sn4");
  std::filesystem::remove(stem + ".sg4");
  Ended r = run_failing(stem + ".si4", true, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Required file not found: " + stem + ".sn4\n");
  r = run_failing(str() + "/none.si5", false, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Required file not found: " + str() + "/none.si5\n");
  // A file name that is only an extension still has it replaced, unlike std::filesystem, which
  // treats a lone ".si4" as a name without extension. In the next case only the part after the
  // last dot changes.
  EXPECT_EQ(scid_companion_path("/x/.si4", "sg4"), "/x/.sg4");
  EXPECT_EQ(scid_companion_path("a.b.si5", "sn5"), "a.b.sn5");
}

TEST_F(ScidImportFailure, UnreadableOrDamagedNameBase) {
  const std::string stem = str() + "/base";
  write_small_scid4(stem, 2);
  Bytes names = test::read_bytes(stem + ".sn4");
  Bytes wrong = names;
  wrong[0] = 'X';
  // The cases damage the file in turn by cutting it inside the header, changing its first byte,
  // and dropping its last byte. Records are numbered from 0, so "record 1" in the last message is
  // the second player, P1.
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {Bytes(names.begin(), names.begin() + 20), ".sn4 file too small for header\n"},
      {wrong, ".sn4 magic mismatch\n"},
      {Bytes(names.begin(), names.end() - 1),
       "Damaged .sn4 file " + stem + ".sn4: name record 1 of the player list is cut short\n"},
  };
  for (const auto& [bytes, err] : cases) {
    test::write_file(stem + ".sn4", bytes);
    const Ended r = run_failing(stem + ".si4", true, {});
    EXPECT_EQ(r.status, 1) << err;
    EXPECT_EQ(r.err, err);
  }
  // A folder where the name base should be: it exists but cannot be read.
  std::filesystem::remove(stem + ".sn4");
  std::filesystem::create_directory(stem + ".sn4");
  const Ended r = run_failing(stem + ".si4", true, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot read .sn4 file: Is a directory\n");
}

TEST_F(ScidImportFailure, ExitOnErrorStopsAtTheFirstFailedGameWithoutSummary) {
  const std::string stem = str() + "/base";
  Record broken;
  put(broken.moves, {0x1A});  // the a1 rook through its own pawn
  write_small_scid4(stem, 3, broken.bytes());
  ImportConfig config;
  config.exit_on_error = true;
  config.progress = true;
  // With a batch after each entry and progress on, going past the first game would print a line.
  // The empty err expected below therefore proves the early stop, and that the failure carries no
  // message.
  config.batch_size = 1;
  config.error_log = str() + "/errors.jsonl";
  const Ended r = run_failing(stem + ".si4", true, config);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  // The log is configured but must not appear, whereas a run that finishes writes one even for an
  // empty base.
  EXPECT_FALSE(std::filesystem::exists(str() + "/errors.jsonl"));
}

TEST_F(ScidImportFailure, GameIdsBeyondTheLargestEndTheImport) {
  const std::string stem = str() + "/base";
  write_small_scid4(stem, 3);
  ImportConfig config;
  // The first game takes 2147483647, the largest id allowed, and the second would need 2147483648,
  // so the import fails on the second of three games.
  config.game_id_offset = std::numeric_limits<int32_t>::max() - 1;
  const Ended r = run_failing(stem + ".si4", true, config);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Game id 2147483648 would pass the largest game id 2147483647"));
}

// Through the binary, as count and the import read it.
TEST(ScidImportBinary, FixtureImportAndCountAgree) {
  TempDir dir;
  const test::RunResult count = test::run_tavrik({"count", fixture("games.si4")});
  // ASSERT ends the test here, since the output of a failed run is not worth comparing; the
  // binary's error text is shown instead.
  ASSERT_EQ(count.status, 0) << count.err;
  EXPECT_THAT(count.out, HasSubstr("{\"games\":8,"));
  const test::RunResult run = test::run_tavrik({fixture("games.si4"), "--output", dir.str() + "/out"});
  ASSERT_EQ(run.status, 0) << run.err;
  Database db(dir.str() + "/out/database.db");
  EXPECT_EQ(db.one("SELECT count(*) FROM games"), "8");
}

}  // namespace
}  // namespace tavrik
