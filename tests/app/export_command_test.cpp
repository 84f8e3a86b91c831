// The export command through the built binary: refusals and failures with their
// messages and statuses, the output text of a small database, chunking, progress lines,
// and the protection of the input database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/run_binary.h"
#include "columnar/table_schema.h"
#include "export_test_db.h"

namespace tavrik {
namespace {

using test::file_exists;
using test::make_database;
using test::read_file;
using test::run_program;
using test::TempDir;

// Runs the export subcommand as a separate process on databases built for each test, then compares
// exit status, both streams and the files left on disk. Most tests call make_database with SQL
// statements, pass the path to tavrik_export and read the PGN text back. The statuses separate the
// outcomes: 0 for a finished export, even with skipped games, 1 for a failure while opening,
// counting, reading or writing, 2 for a refused input or output, and 101 when the closing line
// cannot be printed.
test::RunResult tavrik_export(std::vector<std::string> args) {
  args.insert(args.begin(), {TAVRIK_BIN, "export"});
  return run_program(args);
}

// e4 e5 as stored codes.
constexpr const char* kE4E5 = "[3364, 796]";

// None of these inputs is created, so the refusal has to come from the name alone, before an
// attempt to open the file. The ending is matched in any letter case and shown in lower case:
// Games.PGN is reported as .pgn.
TEST(ExportCommand, ImportFormatsAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"Games.PGN", "pgn"}, {"db.2CBV", "2cbv"}, {"x.cbh", "cbh"}, {"x.2cbh", "2cbh"},
      {"x.cbv", "cbv"},     {"dir/x.si4", "si4"}, {"x.Si5", "si5"}};
  TempDir dir;
  for (const auto& [input, ext] : cases) {
    const auto r = tavrik_export({input, "-o", dir.file("out.pgn")});
    EXPECT_EQ(r.status, 2) << input;
    EXPECT_EQ(r.err, std::string("export accepts a native DuckDB database, not .") + ext +
                         ".\nImport it first, then export the native database.\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(file_exists(dir.file("out.pgn")));
}

TEST(ExportCommand, InputsThatAreNotDatabases) {
  TempDir dir;
  {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child process opens it.
    std::ofstream(dir.file("x.zip")) << "PK not really";
    const auto r = tavrik_export({dir.file("x.zip"), "-o", dir.file("out.pgn")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("Cannot open " + dir.file("x.zip") + ": ")) << r.err;
  }
  {
    const auto r = tavrik_export({dir.file("missing.db"), "-o", dir.file("out.pgn")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("Cannot open " + dir.file("missing.db") + ": ")) << r.err;
    EXPECT_FALSE(file_exists(dir.file("missing.db")));  // read-only: nothing created
  }
  {
    // This is a valid database without a games table. It opens, so the failure must appear in the
    // counting step and carry that step's message instead of "Cannot open".
    make_database(dir.file("other.db"), {"CREATE TABLE t (x INTEGER)"}, false);
    const auto r = tavrik_export({dir.file("other.db"), "-o", dir.file("out.pgn")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("Cannot count games in " + dir.file("other.db") + ": ")) << r.err;
  }
  EXPECT_FALSE(file_exists(dir.file("out.pgn")));
}

// Single quotes are removed wherever they stand, so 1'GB and '1GB' both act as 1GB. A value that
// is still no size after that, such as "lots", surfaces as a failure to open the database.
TEST(ExportCommand, MemoryLimitLosesItsQuotes) {
  TempDir dir;
  make_database(dir.file("database.db"), {});
  for (const char* limit : {"1'GB", "'1GB'", "64MB"}) {
    const auto r = tavrik_export({dir.file("database.db"), "-o", dir.file("out.pgn"), "--duckdb-memory-limit", limit});
    EXPECT_EQ(r.status, 0) << limit << r.err;
  }
  const auto bad = tavrik_export({dir.file("database.db"), "-o", dir.file("out.pgn"), "--duckdb-memory-limit", "lots"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(bad.err.starts_with("Cannot open " + dir.file("database.db") + ": ")) << bad.err;
}

// The only row carries a text: tag, so it is neither exported nor counted in the total. The export
// succeeds with zero games and must not leave an empty output file behind.
TEST(ExportCommand, EmptyOrTextOnlyDatabaseWritesNoFile) {
  TempDir dir;
  make_database(dir.file("database.db"), {"INSERT INTO games (game_id, tags) VALUES (1, ['text:intro'])"});
  const auto r = tavrik_export({dir.file("database.db"), "-o", dir.file("out.pgn")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Exported 0 games\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(file_exists(dir.file("out.pgn")));
  const auto p = tavrik_export({dir.file("database.db"), "-o", dir.file("out.pgn"), "--progress"});
  EXPECT_EQ(p.status, 0);
  // With --progress the plain closing line disappears from standard output, and the JSON line on
  // standard error takes its place.
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err, "{\"type\":\"complete\",\"games\":0,\"total\":0,\"skipped\":0}\n");
}

// Four rows cover the outcomes: game 1 is written with all its details, game 2 is skipped for an
// unplayable move, game 3 is a text, and game 4 has no moves but its own starting position. A
// skipped game does not stop the ones after it and does not change the exit status.
TEST(ExportCommand, WritesGamesSkipsBadOnesAndLeavesTextsOut) {
  TempDir dir;
  // The stored values change form on the way out. Date 20240501 becomes 2024.05.01, result 1
  // becomes 1-0 and 5 becomes 1/2-1/2. The space in the header name turns into an underscore, and
  // the braces inside a comment turn into parentheses, because a closing brace would end the PGN
  // comment early. Annotation rows are inserted in the order 0, 2, 1 but must appear in move
  // order.
  make_database(
      dir.file("database.db"),
      {std::string("INSERT INTO games (game_id, event, white, black, date, result, white_elo, eco, move_tree, headers) "
                   "VALUES (1, 'Club', 'Ann', 'Bob', 20240501, 1, 2100, 'C20', ") + kE4E5 +
           ", MAP {'Opening': 'King''s pawn', 'Bad Name': 'v'})",
       "INSERT INTO games (game_id, move_tree, result) VALUES (2, [0], 5)",
       "INSERT INTO games (game_id, tags, move_tree) VALUES (3, ['text:guide'], [])",
       "INSERT INTO games (game_id, starting_fen, move_tree, result) VALUES "
       "(4, '4k3/8/8/8/8/8/8/4K3 b - - 0 23', [], 5)",
       "INSERT INTO annotations VALUES (1, 0, 'good {move}', NULL, [1]), (1, 2, 'end', NULL, NULL), "
       "(1, 1, NULL, 'then', NULL)"});
  const auto r = tavrik_export({dir.file("database.db"), "-o", dir.file("out.pgn")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Exported 2 games, 1 skipped\n");
  EXPECT_EQ(r.err,
            "Skipped game 2: move 0 (0x0000) cannot be played from "
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n");
  EXPECT_EQ(read_file(dir.file("out.pgn")),
            "[Event \"Club\"]\n[Site \"?\"]\n[Date \"2024.05.01\"]\n[Round \"?\"]\n[White \"Ann\"]\n"
            "[Black \"Bob\"]\n[Result \"1-0\"]\n[ECO \"C20\"]\n[WhiteElo \"2100\"]\n[Opening \"King's pawn\"]\n"
            "[Bad_Name \"v\"]\n\n1. e4 $1 {good (move)} {then} 1... e5 {end} 1-0\n\n"
            "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n[Black \"?\"]\n"
            "[Result \"1/2-1/2\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K3 b - - 0 23\"]\n\n1/2-1/2\n\n");

  const auto p = tavrik_export({dir.file("database.db"), "-o", dir.file("p.pgn"), "--progress"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, "");
  // The total is 3 although the table has four rows: two exported and one skipped, with the text
  // left out.
  EXPECT_EQ(p.err,
            "{\"type\":\"skipped\",\"game_id\":2,\"reason\":\"move 0 (0x0000) cannot be played from "
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"}\n"
            "{\"type\":\"complete\",\"games\":2,\"total\":3,\"skipped\":1}\n");
}

// Five games at two per file give files of 2, 2 and 1, numbered from 001, and the plain name is
// not used at all. The sixth row is a text and takes no place in a chunk.
TEST(ExportCommand, ChunkingFollowsTheLimit) {
  TempDir dir;
  make_database(dir.file("database.db"),
                {std::string("INSERT INTO games (game_id, move_tree) SELECT range, ") + kE4E5 + " FROM range(1, 6)",
                 "INSERT INTO games (game_id, tags) VALUES (6, ['text:x'])"});
  std::filesystem::create_directory(dir.file("out"));
  const auto r = tavrik_export({dir.file("database.db"), "-o", dir.file("out/games.pgn"), "--max-games-per-file", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Exported 5 games\n");
  auto games_in = [](const std::string& path) {
    const std::string text = read_file(path);
    size_t n = 0;
    // Moving one past each match keeps find from returning the same position forever. Each
    // exported game has exactly one Event tag, so the matches equal the games.
    for (size_t at = 0; (at = text.find("[Event ", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  EXPECT_EQ(games_in(dir.file("out/games-001.pgn")), 2u);
  EXPECT_EQ(games_in(dir.file("out/games-002.pgn")), 2u);
  EXPECT_EQ(games_in(dir.file("out/games-003.pgn")), 1u);
  EXPECT_FALSE(file_exists(dir.file("out/games.pgn")));

  // Exactly at the limit (texts do not count) and with 0: one plain file.
  for (const char* limit : {"5", "0"}) {
    const auto one = tavrik_export({dir.file("database.db"), "-o", dir.file("one.pgn"), "--max-games-per-file", limit});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(games_in(dir.file("one.pgn")), 5u) << limit;
    EXPECT_FALSE(file_exists(dir.file("one-001.pgn")));
  }
}

// With 10001 games, lines are due at 5000 and 10000, and the last game is reported only by the
// complete line.
TEST(ExportCommand, ProgressEveryFiveThousandGames) {
  TempDir dir;
  make_database(dir.file("database.db"),
                {std::string("INSERT INTO games (game_id, move_tree) SELECT range, ") + kE4E5 + " FROM range(0, 10001)"});
  const auto r = tavrik_export({dir.file("database.db"), "-o", dir.file("out.pgn"), "--progress"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "{\"type\":\"progress\",\"games\":5000,\"total\":10001}\n"
            "{\"type\":\"progress\",\"games\":10000,\"total\":10001}\n"
            "{\"type\":\"complete\",\"games\":10001,\"total\":10001,\"skipped\":0}\n");
  const std::string text = read_file(dir.file("out.pgn"));
  // The games differ only in their id, which is not written, so the file must be exactly 10001
  // times one game's text. A game lost or doubled anywhere would change the size.
  EXPECT_EQ(text.size(), 10001 * (std::string("[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
                                               "[White \"?\"]\n[Black \"?\"]\n[Result \"*\"]\n\n1. e4 e5 *\n\n")
                                       .size()));
}

// The same file can be reached under several names, so comparing path strings would not be enough.
// The cases go from the identical path through a "." component and a symbolic link to a hard link.
TEST(ExportCommand, AnOutputThatIsTheInputIsRefused) {
  TempDir dir;
  const std::string db = dir.file("database.db");
  make_database(db, {std::string("INSERT INTO games (game_id, move_tree) SELECT range, ") + kE4E5 + " FROM range(1, 6)"});
  const std::string before = read_file(db);
  // Each refusal must end with status 2 and leave the database byte for byte as it was, not merely
  // print the message.
  auto refused = [&](const std::vector<std::string>& args) {
    const auto r = tavrik_export(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("is the input database"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(db), before);
  };
  refused({db, "-o", db});
  refused({db, "-o", dir.str() + "/./database.db"});
  ASSERT_EQ(symlink(db.c_str(), dir.file("link.pgn").c_str()), 0);
  refused({db, "-o", dir.file("link.pgn")});
  // A chunk file that is a hard link to the input; the chunks before it are not created.
  ASSERT_EQ(link(db.c_str(), dir.file("games-003.pgn").c_str()), 0);
  // Five games at two per file need three chunks, so the clash lies in the last one. All chunk
  // names have to be checked before the first file is opened, or games-001.pgn would already
  // exist.
  refused({db, "-o", dir.file("games.pgn"), "--max-games-per-file", "2"});
  EXPECT_FALSE(file_exists(dir.file("games-001.pgn")));
  // The same output name without chunking is another file.
  const auto ok = tavrik_export({db, "-o", dir.file("games.pgn")});
  EXPECT_EQ(ok.status, 0) << ok.err;

  // Nor the manifest beside the database.
  const std::string meta = dir.file("database.meta");
  std::ofstream(meta) << "{}\n";
  ASSERT_EQ(symlink(meta.c_str(), dir.file("meta-link.pgn").c_str()), 0);
  for (const std::string& output : {meta, dir.file("meta-link.pgn")}) {
    const auto r = tavrik_export({db, "-o", output});
    EXPECT_EQ(r.status, 2) << r.err;
    // The message shows the output path as it was given, even when that is a link, and then the
    // manifest it leads to.
    EXPECT_EQ(r.err, "Output " + output + " is the manifest " + meta +
                         " of the input database; refusing to overwrite it\n");
    EXPECT_EQ(read_file(meta), "{}\n");
  }
}

// The first hundred rows are good and the last id, 5000000000, exceeds the 32-bit maximum of
// 4294967295, so reading fails after games have been delivered. Event names of 300 characters make
// the output larger than 30000 bytes. The export ends with status 1 and no closing line, yet all
// hundred games must be in the file.
TEST(ExportCommand, ReaderFailureKeepsWholeGamesOnDisk) {
  TempDir dir;
  // game_id of another width: the second window holds an id beyond 32 bits.
  make_database(dir.file("database.db"),
                {"CREATE TABLE games (game_id BIGINT, event VARCHAR, site VARCHAR, round VARCHAR, white VARCHAR, "
                 "black VARCHAR, annotator VARCHAR, time_control VARCHAR, eco VARCHAR, date UINTEGER, result "
                 "UTINYINT, white_elo USMALLINT, black_elo USMALLINT, tags VARCHAR[], move_tree USMALLINT[], "
                 "starting_fen VARCHAR, headers MAP(VARCHAR, VARCHAR))",
                 annotations_table_statement(),
                 std::string("INSERT INTO games (game_id, event, move_tree) SELECT range, repeat('x', 300), ") + kE4E5 +
                     " FROM range(1, 101)",
                 "INSERT INTO games (game_id) VALUES (5000000000)"},
                false);
  const auto r = tavrik_export({dir.file("database.db"), "-o", dir.file("out.pgn")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("Export failed: ")) << r.err;
  EXPECT_NE(r.err.find("5000000000"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string text = read_file(dir.file("out.pgn"));
  size_t games = 0;
  for (size_t at = 0; (at = text.find("[Event ", at)) != std::string::npos; ++at) ++games;
  EXPECT_EQ(games, 100u);
  // The text must end with the blank line that closes a game, so the failure has not cut the last
  // one short.
  EXPECT_TRUE(text.ends_with("1. e4 e5 *\n\n"));
}

// The folder of the output path does not exist, and the export reports that rather than creating
// it.
TEST(ExportCommand, UnwritableOutput) {
  TempDir dir;
  make_database(dir.file("database.db"), {std::string("INSERT INTO games (game_id, move_tree) VALUES (1, ") + kE4E5 + ")"});
  const auto r = tavrik_export({dir.file("database.db"), "-o", dir.file("missing/out.pgn")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Export failed: No such file or directory\n");
}

// This calls run_tavrik directly because tavrik_export has no way to choose the state of standard
// output. Status 101 also shows that the program handles the failed write itself: a process killed
// by SIGPIPE would not exit normally and would be reported as -1.
TEST(ExportCommand, ClosingLineIntoAClosedPipeIsAnInternalFailure) {
  TempDir dir;
  make_database(dir.file("database.db"), {std::string("INSERT INTO games (game_id, move_tree) VALUES (1, ") + kE4E5 + ")"});
  const auto r = test::run_tavrik({"export", dir.file("database.db"), "-o", dir.file("out.pgn")},
                                  test::StdoutMode::kClosedPipe);
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.err, "failed printing to stdout: Broken pipe\n");
  // The games themselves were written before the closing line.
  EXPECT_TRUE(file_exists(dir.file("out.pgn")));
}

}  // namespace
}  // namespace tavrik
