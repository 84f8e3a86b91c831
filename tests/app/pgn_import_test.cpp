// The PGN import end to end: the built binary on small files, the database read back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "import_entry.h"
#include "support/duck_query.h"
#include "support/files.h"
#include "support/run_binary.h"
#include "support/sanitizer_build.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::Cell;
using test::Rows;
using test::TempDir;
using test::run_tavrik;

using test::lines_of;
using test::read_file;
using test::write_file;

// Runs a query on a database file opened read-only.
Rows sql(const std::filesystem::path& db, const std::string& query) {
  return test::DuckFile(db.string(), test::DuckOpen::kReadOnly).rows(query);
}

std::string one(const std::filesystem::path& db, const std::string& query) {
  const Rows rows = sql(db, query);
  if (rows.size() != 1 || rows[0].size() != 1) {
    std::string shape = std::to_string(rows.size());
    shape += " rows";
    return shape;
  }
  return rows[0][0].value_or("NULL");
}

const std::string kSample = std::string(TAVRIK_SOURCE_DIR) + "/samples/classics.pgn";

TEST(PgnImport, SampleGamesAreStoredWithTheirFields) {
  TempDir dir;
  const auto out = dir.path() / "db";
  const auto r = run_tavrik({kSample, "-o", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Games:      24"), std::string::npos) << r.err;
  const auto db = out / "database.db";
  EXPECT_EQ(one(db, "SELECT count(*) FROM games"), "24");
  EXPECT_EQ(one(db, "SELECT min(game_id) || '-' || max(game_id) FROM games"), "1-24");

  // The Immortal Game: header slots, date, mate refining 1-0, the annotator slot.
  const Rows immortal = sql(db,
      "SELECT white, black, date, result, eco, move_count, annotator, headers IS NULL, starting_fen IS NULL "
      "FROM games WHERE black LIKE 'Kieseritzky%'");
  ASSERT_EQ(immortal.size(), 1u);
  EXPECT_EQ(immortal[0], (std::vector<Cell>{"Anderssen, Adolf", "Kieseritzky, Lionel", "18510621", "2", "C33",
                                            "45", "tavrik sample", "true", "true"}));
  // The Saavedra study starts from its FEN; 1-0 without mate stays 1; "-" round is no round.
  const Rows study = sql(db, "SELECT starting_fen, result, round IS NULL, move_count FROM games WHERE white LIKE 'Saavedra%'");
  ASSERT_EQ(study.size(), 1u);
  EXPECT_EQ(study[0], (std::vector<Cell>{"8/8/1KP5/3r4/8/8/8/k7 w - - 0 1", "1", "true", "13"}));
  // Fool's mate: black mates; "????.??.??" is no date; "?" site is no site.
  EXPECT_EQ(one(db, "SELECT result || ',' || (date IS NULL) || ',' || (site IS NULL) FROM games WHERE move_count = 4"),
            "4,true,true");
  // "*" is result 0.
  EXPECT_EQ(one(db, "SELECT result FROM games WHERE eco = 'D08'"), "0");
  // Every comment and NAG of Legall's game: starting comment on move 0, "?" on 4... g6.
  const Rows legall = sql(db,
      "SELECT move_id, comment, starting_comment, CAST(nags AS VARCHAR) FROM annotations "
      "WHERE game_id = 1 ORDER BY move_id");
  ASSERT_GE(legall.size(), 3u);
  EXPECT_EQ(legall[0], (std::vector<Cell>{"0", std::nullopt, "Legall's mate: the pinned knight is not pinned at all.", std::nullopt}));
  EXPECT_EQ(legall[1], (std::vector<Cell>{"7", std::nullopt, std::nullopt, "[2]"}));
  // Variations are stored in place: the first game has one.
  EXPECT_EQ(one(db, "SELECT list_count(list_filter(move_tree, x -> x = 65534)) FROM games WHERE game_id = 1"), "1");
  const std::string meta = read_file(out / "database.meta");
  EXPECT_NE(meta.find("\"title\": \"classics\""), std::string::npos) << meta;
}

TEST(PgnImport, TagRulesAndDroppedGames) {
  TempDir dir;
  const auto pgn = dir.path() / "rules.pgn";
  write_file(pgn,
             "[Event \"First\"]\n[Event \"Second\"]\n[White \" ? \"]\n[Black \" Name \"]\n[ECO \"?\"]\n"
             "[Opening \"A\"]\n[Opening \"B\"]\n[PlyCount \"3\"]\n[SetUp \"1\"]\n[FEN \"  \"]\n"
             "[Date \"+2023.5.7\"]\n[WhiteElo \"+2800\"]\n[BlackElo \"70000\"]\n[Result \"1/2-1/2\"]\n\n"
             "1. e4 e5 1/2-1/2\n\n"
             "[White \"A\"]\n[Black \"B\"]\n[Event \"E\"]\n[Date \"D\"]\n[FEN \"not a fen\"]\n\n1. e4 *\n\n"
             "[White \"C\"]\n[Black \"D\"]\n[Event \"F\"]\n\n1. e4 e5 2. Qxf7 *\n\n"
             "[Event \"V\"]\n\n1. e4 e5 (1... Ke3) 2. Nf3 *\n\n"
             "[Date \"429497.01.01\"]\n[Result \"0-1\"]\n\n1. d4 0-1\n");
  const auto out = dir.path() / "db";
  const auto log = dir.path() / "errors.jsonl";
  const auto r = run_tavrik({pgn.string(), "-o", out.string(), "--error-log", log.string(), "--game-id-offset", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto db = out / "database.db";
  const Rows first = sql(db,
      "SELECT game_id, event, white IS NULL, black, eco, date, white_elo, black_elo IS NULL, result, "
      "CAST(headers AS VARCHAR), starting_fen IS NULL FROM games ORDER BY game_id");
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], (std::vector<Cell>{"101", "Second", "true", " Name ", "?", "20230507", "2800", "true", "5",
                                         "{Opening=A}", "true"}));
  // The last game: a year that would overflow the stored number is no date; ids skip dropped games.
  EXPECT_EQ(first[1][0], "102");
  EXPECT_EQ(first[1][5], std::nullopt);

  const auto issues = lines_of(read_file(log));
  ASSERT_EQ(issues.size(), 4u) << read_file(log);
  EXPECT_EQ(issues[0],
            R"j({"action":"dropped","class":"bad_fen","desc":"A vs B (E, D)","detail":0,"game":2,"message":"not a fen","offset":0,"ply":0})j");
  EXPECT_EQ(issues[1],
            R"j({"action":"dropped","class":"bad_san","desc":"C vs D (F)","detail":0,"game":3,"message":"Qxf7","offset":0,"ply":3})j");
  EXPECT_NE(issues[2].find(R"("class":"bad_san")"), std::string::npos);
  EXPECT_NE(issues[2].find(R"("message":"Ke3","offset":0,"ply":2)"), std::string::npos) << issues[2];
  EXPECT_NE(issues[3].find("\"games\":2"), std::string::npos) << issues[3];
}

// Puzzle and study collections write FENs without the two clocks: such a game is kept,
// its starting FEN completed with "0 1", its moves read from that position.
TEST(PgnImport, FourFieldFenGamesAreKeptWithTheClocksCompleted) {
  TempDir dir;
  const auto pgn = dir.path() / "studies.pgn";
  const std::string moves = "1. c7 Rd6+ 2. Kb5 Rd5+ 3. Kb4 Rd4+ 4. Kb3 Rd3+ 5. Kc2 Rd4 6. c8=R Ra4 7. Kb3 1-0";
  write_file(pgn, "[Event \"four\"]\n[SetUp \"1\"]\n[FEN \"8/8/1KP5/3r4/8/8/8/k7 w - -\"]\n\n" + moves +
                      "\n\n[Event \"six\"]\n[SetUp \"1\"]\n[FEN \"8/8/1KP5/3r4/8/8/8/k7 w - - 0 1\"]\n\n" + moves +
                      "\n\n[Event \"black\"]\n[FEN \"4k3/8/8/8/4pP2/8/8/4K3 b - f3\"]\n\n1... exf3 2. Kf2 *\n");
  const auto out = dir.path() / "db";
  const auto log = dir.path() / "errors.jsonl";
  const auto r = run_tavrik({pgn.string(), "-o", out.string(), "--error-log", log.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto db = out / "database.db";
  const Rows games = sql(db, "SELECT event, starting_fen, move_count, CAST(move_tree AS VARCHAR) FROM games ORDER BY game_id");
  ASSERT_EQ(games.size(), 3u) << read_file(log);
  EXPECT_EQ(games[0][0], "four");
  EXPECT_EQ(games[0][1], "8/8/1KP5/3r4/8/8/8/k7 w - - 0 1");
  EXPECT_EQ(games[0][2], "13");
  // The same moves as the game whose FEN has its clocks.
  EXPECT_EQ(games[0][3], games[1][3]);
  EXPECT_EQ(games[2][1], "4k3/8/8/8/4pP2/8/8/4K3 b - f3 0 1");
  EXPECT_EQ(games[2][2], "2");
  EXPECT_EQ(read_file(log).find("bad_fen"), std::string::npos) << read_file(log);
}

// A game with many tags: past the first few, repeated names are found through a set; the
// first value of each name stays and the order is the reading order.
TEST(PgnImport, ManyTagsKeepTheFirstValueOfEachName) {
  TempDir dir;
  const auto pgn = dir.path() / "tags.pgn";
  std::string text;
  std::string expected = "{";
  for (int i = 0; i < 40; ++i) {
    text += "[T" + std::to_string(i) + " \"a" + std::to_string(i) + "\"]\n";
    expected += (i ? ", T" : "T") + std::to_string(i) + "=a" + std::to_string(i);
  }
  text += "[T5 \"dup\"]\n[T39 \"dup\"]\n[T40 \"x\"]\n[T0 \"dup\"]\n[T40 \"dup\"]\n\n1. e4 *\n\n";
  text += "[T1 \"b\"]\n[T1 \"c\"]\n\n1. d4 *\n";  // the next game starts afresh
  expected += ", T40=x}";
  write_file(pgn, text);
  const auto out = dir.path() / "db";
  const auto r = run_tavrik({pgn.string(), "-o", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const Rows rows = sql(out / "database.db", "SELECT CAST(headers AS VARCHAR) FROM games ORDER BY game_id");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], expected);
  EXPECT_EQ(rows[1][0], "{T1=b}");
}

TEST(PgnImport, LimitSkipProgressAndExitOnError) {
  TempDir dir;
  const auto pgn = dir.path() / "many.pgn";
  std::string text = "[Event \"bad\"]\n\n1. e5 *\n\n";
  for (int i = 0; i < 6; ++i) text += "[Event \"g" + std::to_string(i) + "\"]\n\n1. e4 e5 *\n\n";
  write_file(pgn, text);

  // --limit counts dropped games too.
  auto r = run_tavrik({pgn.string(), "-n", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Games:      1\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Errors:     1\n"), std::string::npos) << r.err;

  // --skip passes over the first games read; --limit counts from there.
  const auto out = dir.path() / "skip";
  r = run_tavrik({pgn.string(), "-o", out.string(), "--skip", "2", "--limit", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(one(out / "database.db", "SELECT string_agg(event, ',' ORDER BY game_id) FROM games"), "g1,g2,g3");

  // Progress after every second imported game, not after the dropped one.
  r = run_tavrik({pgn.string(), "--progress", "--batch-size", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.err);
  ASSERT_GE(lines.size(), 4u) << r.err;
  EXPECT_EQ(lines[0].rfind(R"({"type":"progress","games":2,"moves":4,"errors":1,"bytes_read":)", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind(R"({"type":"progress","games":4,)", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind(R"({"type":"progress","games":6,)", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind(R"({"type":"complete")", 0), 0u) << lines[3];

  // --exit-on-error: the issue line and the summary, then status 1.
  const auto log = dir.path() / "exit.jsonl";
  r = run_tavrik({pgn.string(), "--exit-on-error", "--error-log", log.string()});
  EXPECT_EQ(r.status, 1);
  const auto logged = lines_of(read_file(log));
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NE(logged[0].find("\"class\":\"bad_san\""), std::string::npos);
  EXPECT_EQ(r.err.find("tavrik results"), std::string::npos) << r.err;
}

TEST(PgnImport, StandardInputAndZipMembers) {
  TempDir dir;
  auto r = run_tavrik({}, test::StdoutMode::kCapture, "[Event \"x\"]\n\n1. e4 *\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Games:      1\n"), std::string::npos) << r.err;

  const auto zip_path = dir.path() / "games.ZIP";
  int error = 0;
  zip_t* z = zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  zip_dir_add(z, "folder/", ZIP_FL_ENC_UTF_8);
  static const char first[] = "[Event \"one\"]\n\n1. e4 *\n\n[Event \"two\"]\n\n1. d4 *\n";
  static const char second[] = "[Event \"three\"]\n\n1. c4 *\n";
  zip_file_add(z, "a.pgn", zip_source_buffer(z, first, sizeof first - 1, 0), 0);
  zip_file_add(z, "b.pgn", zip_source_buffer(z, second, sizeof second - 1, 0), 0);
  ASSERT_EQ(zip_close(z), 0);
  const auto out = dir.path() / "zipdb";
  r = run_tavrik({zip_path.string(), "-o", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(one(out / "database.db", "SELECT string_agg(event, ',' ORDER BY game_id) FROM games"), "one,two");

  const auto empty_zip = dir.path() / "empty.zip";
  z = zip_open(empty_zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  zip_dir_add(z, "only-a-folder/", ZIP_FL_ENC_UTF_8);
  ASSERT_EQ(zip_close(z), 0);
  r = run_tavrik({empty_zip.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Empty zip " + empty_zip.string() + ": ", 0), 0u) << r.err;

  const auto not_zip = dir.path() / "bad.zip";
  write_file(not_zip, "this is not an archive");
  r = run_tavrik({not_zip.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Cannot read zip " + not_zip.string() + ": ", 0), 0u) << r.err;
}

// A member the library cannot open (encrypted, or of a compression method it lacks) is
// no empty archive: the message names the member and the library's reason.
TEST(PgnImport, UnreadableZipMembersAreNamed) {
  TempDir dir;
  static const char games[] = "[Event \"x\"]\n\n1. e4 *\n";
  const auto make = [&](const std::string& name, bool encrypt) {
    const auto path = dir.path() / name;
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    const zip_int64_t at = zip_file_add(z, "games.pgn", zip_source_buffer(z, games, sizeof games - 1, 0), 0);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);
    if (encrypt) {
      EXPECT_EQ(zip_file_set_encryption(z, static_cast<zip_uint64_t>(at), ZIP_EM_TRAD_PKWARE, "secret"), 0);
    }
    EXPECT_EQ(zip_close(z), 0);
    return path;
  };
  const auto encrypted = make("locked.zip", true);
  // LZMA (method 14) written into the local and the central header of a stored member.
  const auto lzma = make("lzma.zip", false);
  std::string bytes = read_file(lzma);
  for (const auto& [magic, at] : {std::pair{std::string("PK\x03\x04"), 8}, std::pair{std::string("PK\x01\x02"), 10}}) {
    const size_t header = bytes.find(magic);
    ASSERT_NE(header, std::string::npos);
    bytes[header + at] = 14;
    bytes[header + at + 1] = 0;
  }
  write_file(lzma, bytes);
  const struct {
    std::filesystem::path path;
    const char* reason;
  } cases[] = {{encrypted, "No password provided"}, {lzma, "Compression method not supported"}};
  for (const auto& c : cases) {
    const auto r = run_tavrik({c.path.string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "Cannot read zip member games.pgn of " + c.path.string() + ": " + c.reason + "\n");
  }
}

TEST(PgnImport, DamagedZipMemberKeepsGamesAndFails) {
  TempDir dir;
  const auto zip_path = dir.path() / "damaged.zip";
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "[Event \"g" + std::to_string(i) + "\"]\n\n1. e4 e5 2. Nf3 *\n\n";
  int error = 0;
  zip_t* z = zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  zip_file_add(z, "a.pgn", zip_source_buffer(z, text.data(), text.size(), 0), 0);
  ASSERT_EQ(zip_close(z), 0);
  // Damage the stored data near its end: the CRC check fails after most games were read.
  std::string bytes = read_file(zip_path);
  const size_t central = bytes.rfind("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  bytes[central - 8] = static_cast<char>(bytes[central - 8] ^ 0x55);
  write_file(zip_path, bytes);
  const auto out = dir.path() / "db";
  const auto r = run_tavrik({zip_path.string(), "-o", out.string()});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Cannot read " + zip_path.string() + ": "), std::string::npos) << r.err;
  EXPECT_GT(std::stoi(one(out / "database.db", "SELECT count(*) FROM games")), 1000);
}

// The input is opened and read while the database opens; a database that cannot open still
// ends the run before any record shows: no progress line, no error log, and its message
// before the input's own failure.
TEST(PgnImport, ADatabaseThatCannotOpenEndsTheRunBeforeAnyRecordShows) {
  TempDir dir;
  const auto pgn = dir.path() / "in.pgn";
  write_file(pgn, "[Event \"x\"]\n\n1. e4 *\n\n[Event \"y\"]\n\n1. e5 *\n\n[Event \"z\"]\n\n1. d4 *\n");
  const auto out = dir.path() / "db";
  std::filesystem::create_directories(out / "database.db");  // a folder where the file goes
  const auto log = dir.path() / "errors.jsonl";
  for (const std::string& input : {pgn.string(), (dir.path() / "missing.pgn").string()}) {
    const auto r = run_tavrik({input, "-o", out.string(), "--progress", "--batch-size", "1", "--error-log", log.string()});
    EXPECT_EQ(r.status, 101) << input << ": " << r.err;
    EXPECT_EQ(r.err.rfind("Cannot open DuckDB database: ", 0), 0u) << input << ": " << r.err;
    EXPECT_EQ(r.err.find("progress"), std::string::npos) << input << ": " << r.err;
    EXPECT_EQ(r.err.find("Cannot open " + input), std::string::npos) << input << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(log)) << input;
  }
}

// The error log may reach none of the output folder's files: not by name, not through a
// link that leads nowhere yet, not through a link to a folder that does not exist yet.
TEST(PgnImport, TheErrorLogIsNeverAFileOfTheDatabaseFolder) {
  TempDir dir;
  const auto pgn = dir.path() / "in.pgn";
  write_file(pgn, "[Event \"x\"]\n\n1. e4 *\n");
  const auto out = dir.path() / "db";
  std::filesystem::create_symlink("db/database.db", dir.path() / "to-db");
  std::filesystem::create_symlink(dir.path() / "db", dir.path() / "to-folder");
  std::filesystem::create_symlink("db/./sub/../database.meta", dir.path() / "to-meta");
  struct Case {
    std::string log;
    std::string named;  // the file the refusal names
  };
  const std::string db = out.string() + "/database.db";
  const std::vector<Case> cases = {
      {(dir.path() / "to-db").string(), db},
      {(dir.path() / "to-folder" / "database.db").string(), db},
      {db + ".wal", db + ".wal"},
      {db + ".tmp", db + ".tmp"},
      {(out / "database.meta").string(), out.string() + "/database.meta"},
      {(dir.path() / "to-meta").string(), out.string() + "/database.meta"},
  };
  for (const Case& c : cases) {
    const auto r = run_tavrik({pgn.string(), "-o", out.string(), "--error-log", c.log});
    EXPECT_EQ(r.status, 2) << c.log << ": " << r.err;
    const std::string what = c.named.ends_with(".meta") ? "manifest " : "database file ";
    EXPECT_EQ(r.err, "error: --error-log must not name the " + what + c.named + "\n") << c.log;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.log;
  }
  // A log beside the database is fine.
  const auto r = run_tavrik({pgn.string(), "-o", out.string(), "--error-log", (out / "errors.jsonl").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(one(out / "database.db", "SELECT count(*) FROM games"), "1");
}

TEST(PgnImport, RefusalsBeforeAnythingIsCreated) {
  TempDir dir;
  const auto pgn = dir.path() / "in.pgn";
  write_file(pgn, "[Event \"x\"]\n\n1. e4 *\n");
  const auto out = dir.path() / "db";
  auto r = run_tavrik({pgn.string(), "-o", out.string(), "--error-log", pgn.string()});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(read_file(pgn), "[Event \"x\"]\n\n1. e4 *\n");
  EXPECT_FALSE(std::filesystem::exists(out));
  r = run_tavrik({pgn.string(), "-o", out.string(), "--error-log", (out / "database.db").string()});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_FALSE(std::filesystem::exists(out));

  r = run_tavrik({(dir.path() / "games.pgn.gz").string(), "-o", out.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Unsupported file format: .gz\nSupported formats: .pgn, .zip, .si4, .si5, .cbh, .2cbh, .cbv, .2cbv\n");
  EXPECT_FALSE(std::filesystem::exists(out));

  r = run_tavrik({(dir.path() / "missing.pgn").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Cannot open " + (dir.path() / "missing.pgn").string() + ": No such file", 0), 0u) << r.err;

  r = run_tavrik({pgn.string(), "--eco-book", (dir.path() / "nope.json").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot read ECO book file " + (dir.path() / "nope.json").string() + ": No such file or directory\n");
  // A folder opens but cannot be read: a read error, not an empty JSON text.
  r = run_tavrik({pgn.string(), "-o", out.string(), "--eco-book", dir.path().string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot read ECO book file " + dir.path().string() + ": Is a directory\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(ImportEntry, ReaderByEnding) {
  struct Case {
    const char* path;
    ImportReader reader;
    const char* extension;
  };
  const Case cases[] = {
      {"games.PGN", ImportReader::kPgn, "pgn"},       {"games.Zip", ImportReader::kPgn, "zip"},
      {"games.CBH", ImportReader::kUnsupported, "cbh"}, {"games.SI4", ImportReader::kUnsupported, "si4"},
      {"a.si4", ImportReader::kScid4, "si4"},           {"a.si5", ImportReader::kScid5, "si5"},
      {".cbh", ImportReader::kChessbase, "cbh"},        {"x.2cbv", ImportReader::kChessbase, "2cbv"},
      {".2cb", ImportReader::kUnsupported, "2cb"},      {"games", ImportReader::kUnsupported, "games"},
      {"ab", ImportReader::kUnsupported, "ab"},         {"ÄB.PGN", ImportReader::kPgn, "pgn"},
      {"x.ÄB", ImportReader::kUnsupported, "äb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_import_reader(std::string(c.path)), c.reader) << c.path;
    EXPECT_EQ(refused_extension(c.path), c.extension) << c.path;
  }
  EXPECT_EQ(choose_import_reader(std::nullopt), ImportReader::kPgn);
}

}  // namespace
}  // namespace tavrik

namespace tavrik {
namespace {

TEST(PgnImport, EcoBookFillsAndReplaces) {
  TempDir dir;
  // Two positions: after 1. e4 (B00) and after 1. e4 d5 (B01).
  const auto book = dir.path() / "openings.json";
  write_file(book, R"({"tree":{"model":{"name":"Start"},"children":[
      {"model":{"name":"King's Pawn","eco":"B00","polyHash":"9384546495678726550"},
       "children":[{"model":["Scandinavian","B01","528813709611831216"]}]}]}})");
  const auto pgn = dir.path() / "eco.pgn";
  write_file(pgn,
             "[Event \"none\"]\n\n1. e4 d5 2. exd5 *\n\n"
             "[Event \"old\"]\n[ECO \"C20\"]\n\n1. e4 e5 *\n\n"
             "[Event \"fen\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n\n1. e4 *\n");
  const struct {
    const char* mode;
    const char* want;
  } cases[] = {
      {"keep", "none=NULL old=C20 fen=NULL"},
      {"fill", "none=B01 old=C20 fen=NULL"},
      {"replace", "none=B01 old=B00 fen=NULL"},
      {"skip", "none=NULL old=NULL fen=NULL"},
  };
  for (const auto& c : cases) {
    const auto out = dir.path() / c.mode;
    const auto r = run_tavrik({pgn.string(), "-o", out.string(), "--eco-book", book.string(), "--eco-mode", c.mode});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(one(out / "database.db",
                  "SELECT string_agg(event || '=' || coalesce(eco, 'NULL'), ' ' ORDER BY game_id) FROM games"),
              c.want)
        << c.mode;
  }
  EXPECT_EQ(one(dir.path() / "replace" / "database.db", "SELECT CAST(headers AS VARCHAR) FROM games WHERE event = 'old'"),
            "{OriginalECO=C20}");

  write_file(book, "{\"tree\": 5}");
  const auto r = run_tavrik({pgn.string(), "--eco-book", book.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Cannot parse ECO book JSON: invalid type: integer `5`, expected struct TreeNode at line 1 column", 0), 0u)
      << r.err;
}

}  // namespace
}  // namespace tavrik

namespace tavrik {
namespace {

TEST(ImportEntry, ScidIndexGoesToTheScidImportAndItsFilesAreNeverOverwritten) {
  TempDir dir;
  const std::string index = std::string(TAVRIK_SOURCE_DIR) + "/tests/data/scid/games.si4";
  const auto out = dir.path() / "db";
  auto r = run_tavrik({index, "-o", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(one(out / "database.db", "SELECT count(*) FROM games"), "8");
  const std::string game_file = std::string(TAVRIK_SOURCE_DIR) + "/tests/data/scid/games.sg4";
  const std::string before = read_file(game_file);
  r = run_tavrik({index, "--error-log", game_file});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(read_file(game_file), before);
}

}  // namespace
}  // namespace tavrik

namespace tavrik {
namespace {

TEST(PgnImport, IssueLinesSurviveARunThatEndsAtOnce) {
  TempDir dir;
  const auto pgn = dir.path() / "ids.pgn";
  write_file(pgn, "[Event \"bad\"]\n\n1. e5 *\n\n[Event \"good\"]\n\n1. e4 *\n");
  const auto log = dir.path() / "errors.jsonl";
  // The good game would take id 2147483648: the run ends at once with status 1.
  const auto r = run_tavrik({pgn.string(), "--game-id-offset", "2147483647", "--error-log", log.string()});
  EXPECT_EQ(r.status, 1) << r.err;
  const auto lines = lines_of(read_file(log));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"class\":\"bad_san\""), std::string::npos) << lines[0];
}

// Hostile inputs: games too large to hold, variations nested without end, allocation
// failures under an address-space limit, lines ended by a lone CR. Large inputs are sparse
// files: they take no disk space and read as NUL bytes.
// `head`, then NUL bytes (a hole) up to `size`, then `tail`.
void write_sparse(const std::filesystem::path& p, const std::string& head, off_t size, const std::string& tail) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), size), static_cast<ssize_t>(tail.size()));
  ::close(fd);
}

// tavrik with `args` under an address-space limit of `kib` KiB.
test::RunResult run_limited(long kib, const std::vector<std::string>& args) {
  test::RunOptions options;
  options.stdout_mode = test::StdoutMode::kDiscard;
  options.address_space_bytes = static_cast<uint64_t>(kib) * 1024;
  return test::run_tavrik(args, options);
}

// A game past the 1 GiB bound is dropped with an issue and the next game is read, in far
// less memory than the game would take (it would need several GiB to hold and log).
TEST(PgnImport, GameOverTheBoundIsDroppedAndReadingGoesOn) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "ulimit -v leaves AddressSanitizer no room";
  TempDir dir;
  const auto pgn = dir.path() / "huge.pgn";
  write_sparse(pgn, "[Event \"big\"]\n[White \"W\"]\n\n1. e4 ", (off_t{1} << 30) + 100,
               "\n\n[Event \"next\"]\n\n1. d4 d5 *\n");
  const auto log = dir.path() / "errors.jsonl";
  const auto r = run_limited(3 << 20, {pgn.string(), "--error-log", log.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Games:      1\n"), std::string::npos) << r.err;
  const auto lines = lines_of(read_file(log));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            R"j({"action":"dropped","class":"too_large","desc":"W vs  (big)","detail":0,"game":1,"message":"game larger than 1 GiB","offset":0,"ply":0})j");
}

// An allocation that fails is the internal failure with a message, not an abort.
TEST(PgnImport, AllocationFailureIsTheInternalFailure) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "ulimit -v leaves AddressSanitizer no room";
  TempDir dir;
  const auto pgn = dir.path() / "nul.pgn";
  write_sparse(pgn, "", 64 << 20, "");
  const auto r = run_limited(200 * 1024, {pgn.string()});
  EXPECT_EQ(r.status, 101) << r.err;
  EXPECT_EQ(r.err, "Out of memory\n");
  // count and estimate hold no line, whatever its length.
  for (const char* sub : {"count", "estimate"}) {
    const auto c = run_limited(200 * 1024, {sub, pgn.string()});
    EXPECT_EQ(c.status, 0) << sub << ": " << c.err;
  }
}

TEST(PgnImport, NestingBeyondTenThousandLevelsDropsTheGame) {
  TempDir dir;
  const auto pgn = dir.path() / "nest.pgn";
  std::ofstream(pgn, std::ios::binary)
      << "[Event \"deep\"]\n[White \"A\"]\n[Black \"B\"]\n\n1. e4 " << std::string(10001, '(') << "\n\n"
      << "[Event \"deep enough\"]\n\n1. e4 " << std::string(10000, '(') << "1. d4 " << std::string(10000, ')')
      << " e5 *\n";
  const auto out = dir.path() / "db";
  const auto log = dir.path() / "errors.jsonl";
  const auto r = run_tavrik({pgn.string(), "-o", out.string(), "--error-log", log.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(read_file(log));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            R"j({"action":"dropped","class":"nesting","desc":"A vs B (deep)","detail":0,"game":1,"message":"variations nested deeper than 10000 levels","offset":0,"ply":1})j");
  EXPECT_NE(lines[1].find(R"("breakdown":[{"class":"nesting","count":1,"key":0}])"), std::string::npos) << lines[1];
  const auto db = out / "database.db";
  EXPECT_EQ(sql(db, "SELECT event, move_count, len(move_tree) FROM games"),
            (Rows{{"deep enough", "2", "20003"}}));
}

// Old Mac files end lines with a lone CR: three games, read as the import and count agree.
TEST(PgnImport, LoneCarriageReturnsEndLines) {
  TempDir dir;
  const auto pgn = dir.path() / "mac.pgn";
  std::string text;
  for (const char* move : {"e4", "d4", "c4"}) {
    text += std::string("[Event \"") + move + "\"]\r\r1. " + move + " *\r\r";
  }
  std::ofstream(pgn, std::ios::binary) << text;
  const auto out = dir.path() / "db";
  const auto r = run_tavrik({pgn.string(), "-o", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sql(out / "database.db", "SELECT event, move_count FROM games ORDER BY game_id"),
            (Rows{{"e4", "1"}, {"d4", "1"}, {"c4", "1"}}));
  const auto count = run_tavrik({"count", pgn.string()});
  EXPECT_EQ(count.out, "{\"games\":3,\"file_size\":" + std::to_string(text.size()) + "}\n");
}

}  // namespace
}  // namespace tavrik
