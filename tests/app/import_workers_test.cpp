// The import gives the same results on one decode worker and on several: every row of both
// tables, the error log, the progress lines and the manifest, ids and order included, for
// PGN from a file, a ZIP member and standard input, and for a SCID base.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/scid_test_support.h"
#include "scid/scid4_index.h"
#include "support/duck_query.h"
#include "support/files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::TempDir;

// Games of every kind the reader meets: clock comments (one starting a line with "[%clk"
// inside a comment), variations nested two deep, NAGs, a starting comment, a FEN start, a
// bad FEN, a bad move, nesting beyond the bound, escape lines and a tag section without
// movetext before its game.
std::string corpus(int games) {
  std::string out = "\xEF\xBB\xBF";
  for (int g = 0; g < games; ++g) {
    const std::string n = std::to_string(g);
    out += "[Event \"E" + n + "\"]\n[White \"W" + n + "\"]\n[Black \"B\"]\n[Date \"2024.01." +
           std::to_string(g % 28 + 1) + "\"]\n[Result \"*\"]\n[Opening \"o\"]\n";
    switch (g % 9) {
      case 0:
        out += "\n{start} 1. e4 { [%clk 0:10:00] } e5 $1 (1... c5 2. Nf3 (2. c3 d5) d6) 2. Nf3 !? Nc6 *\n\n";
        break;
      case 1:
        out += "[FEN \"8/8/8/8/8/8/k7/K6R w - - 0 1\"]\n\n1. Rh2+ Kb3 *\n\n";
        break;
      case 2:
        out += "[FEN \"not a position\"]\n\n1. e4 *\n\n";
        break;
      case 3:
        out += "\n1. e4 e5 2. Zz9 *\n\n";
        break;
      case 4:
        out += "\n1. d4 {a comment\n[%clk 0:09:59] that runs over lines} d5 2. c4 e6 *\n\n";
        break;
      case 5:
        out += "\n1. e4 " + std::string(10001, '(') + "\n\n";
        break;
      case 6:
        out += "\n% an escape line\n1. c4 c5 2. Nc3 Nc6 3. g3 g6 $14 *\n\n";
        break;
      case 7:
        out += "[Annotator \"me\"]\n\n1. e4 { one } { two } c5 *\n\n";
        break;
      default:
        out += "\n1. Nf3 d5 2. g3 Nf6 3. Bg2 e6 4. O-O Be7 5. d3 O-O 1-0\n\n";
        break;
    }
  }
  return out;
}

std::string table_text(const std::filesystem::path& db, const std::string& sql) {
  std::string text;
  for (const auto& row : test::DuckFile(db.string(), test::DuckOpen::kReadOnly).rows(sql)) {
    for (const auto& cell : row) text += (cell ? *cell : std::string("NULL")) + "\t";
    text += "\n";
  }
  return text;
}

// Everything a run leaves behind that must not depend on the workers.
struct Outcome {
  int status = -1;
  std::string games, annotations, error_log, progress, manifest;
};

Outcome run_with(size_t workers, const std::vector<std::string>& args, const std::filesystem::path& folder,
                 const std::string& input = {}) {
  ::setenv("TAVRIK_IMPORT_WORKERS", std::to_string(workers).c_str(), 1);
  const auto out = folder / ("db-" + std::to_string(workers));
  const auto log = folder / ("errors-" + std::to_string(workers) + ".jsonl");
  std::vector<std::string> argv = args;
  for (const std::string& a : {std::string("-o"), out.string(), std::string("--error-log"), log.string(),
                               std::string("--progress")}) {
    argv.push_back(a);
  }
  test::RunOptions options;
  options.input = input;
  const test::RunResult r = test::run_tavrik(argv, options);
  ::unsetenv("TAVRIK_IMPORT_WORKERS");
  Outcome o;
  o.status = r.status;
  const auto db = out / "database.db";
  o.games = table_text(db, "SELECT * FROM games ORDER BY game_id");
  o.annotations = table_text(db, "SELECT * FROM annotations ORDER BY game_id, move_id");
  if (std::filesystem::exists(log)) o.error_log = test::read_file(log);
  // The progress lines in order, then the closing line. Reads from a pipe return what has
  // arrived, so the bytes read so far depend on the feeding, not on the workers.
  o.progress = input.empty() ? r.err : std::regex_replace(r.err, std::regex(R"("bytes_read":\d+)"), "");
  if (std::filesystem::exists(out / "database.meta")) {
    o.manifest = std::regex_replace(test::read_file(out / "database.meta"), std::regex(R"x("(id|date)": "[^"]*")x"), "");
  }
  return o;
}

// rows: the tables too (a run that stops early keeps the batches the writer was done with,
// which depends on timing).
void expect_same(const Outcome& one, const Outcome& many, size_t workers, bool rows = true) {
  EXPECT_EQ(one.status, many.status) << workers << " workers";
  if (rows) {
    EXPECT_EQ(one.games, many.games) << workers << " workers";
    EXPECT_EQ(one.annotations, many.annotations) << workers << " workers";
  }
  EXPECT_EQ(one.error_log, many.error_log) << workers << " workers";
  EXPECT_EQ(one.progress, many.progress) << workers << " workers";
  EXPECT_EQ(one.manifest, many.manifest) << workers << " workers";
}

struct Case {
  const char* name;
  std::vector<std::string> options;
  bool rows = true;
};

class PgnImportWorkers : public testing::TestWithParam<Case> {};

TEST_P(PgnImportWorkers, GiveTheSameResultsAsOne) {
  TempDir dir;
  const std::string text = corpus(700);
  const auto pgn = dir.path() / "games.pgn";
  test::write_file(pgn, text);
  const auto zip = dir.path() / "games.zip";
  int error = 0;
  zip_t* z = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  zip_file_add(z, "games.pgn", zip_source_buffer(z, text.data(), text.size(), 0), 0);
  ASSERT_EQ(zip_close(z), 0);

  for (const std::string& input : {std::string("file"), std::string("zip"), std::string("stdin")}) {
    SCOPED_TRACE(input);
    std::vector<std::string> args = GetParam().options;
    if (input == "file") args.insert(args.begin(), pgn.string());
    if (input == "zip") args.insert(args.begin(), zip.string());
    const std::string fed = input == "stdin" ? text : std::string();
    const auto folder = dir.path() / input;
    const Outcome one = run_with(1, args, folder, fed);
    if (GetParam().rows) {
      ASSERT_NE(one.games, "") << "no rows";
    }
    for (size_t workers : {2u, 5u}) expect_same(one, run_with(workers, args, folder, fed), workers, GetParam().rows);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, PgnImportWorkers,
    testing::Values(Case{"batches_of_7", {"--batch-size", "7"}},
                    Case{"skip_and_limit", {"--batch-size", "10", "--skip", "33", "--limit", "401"}},
                    Case{"exit_on_error", {"--batch-size", "1", "--exit-on-error", "--skip", "10"}, false},
                    Case{"game_id_offset", {"--game-id-offset", "1000"}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A run that must end early ends while its standard input stays open and silent: the
// reader thread waiting there is not waited for.
TEST(PgnImportStops, WhileTheInputStaysSilent) {
  struct Stop {
    std::vector<std::string> args;
    std::string fed;
    std::string err;
  };
  const std::vector<Stop> stops = {
      {{"--exit-on-error"}, "[Event \"a\"]\n\n1. e4 e5 2. Zz9 *\n\n[Event \"b\"]\n", ""},
      {{"--game-id-offset", "2147483647"}, "[Event \"a\"]\n\n1. e4 *\n\n[Event \"b\"]\n",
       "Game id 2147483648 would pass the largest game id 2147483647: lower --game-id-offset or import fewer games\n"},
  };
  for (const Stop& stop : stops) {
    for (const char* workers : {"1", "4"}) {
      ::setenv("TAVRIK_IMPORT_WORKERS", workers, 1);
      test::Child child = test::start_tavrik(stop.args);
      ::unsetenv("TAVRIK_IMPORT_WORKERS");
      ASSERT_TRUE(child.feed(stop.fed));
      const test::RunResult r = child.wait();  // the input is never closed
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err, stop.err);
    }
  }
}

// A SCID 4 base of the fixture's games many times over, with entries whose record lies
// outside the game file (no id used) and whose moves are damaged (their id used up).
void write_scid_corpus(const std::string& stem) {
  using namespace test;
  const Bytes index = test::read_bytes(fixture("games.si4"));
  const std::vector<ScidIndexEntry> games = read_si4(index);
  Bytes game_file = test::read_bytes(fixture("games.sg4"));
  Record broken;
  put(broken.moves, {0x1A});  // the a1 rook through its own pawn
  const Bytes damaged = broken.bytes();
  ScidIndexEntry bad = games.at(0);
  bad.game_offset = game_file.size();
  bad.game_length = static_cast<uint32_t>(damaged.size());
  game_file.insert(game_file.end(), damaged.begin(), damaged.end());
  ScidIndexEntry outside = games.at(0);
  outside.game_offset = game_file.size() + 10;
  std::vector<ScidIndexEntry> entries;
  for (int round = 0; round < 150; ++round) {
    for (const ScidIndexEntry& e : games) entries.push_back(e);
    if (round % 3 == 0) entries.push_back(bad);
    if (round % 5 == 0) entries.push_back(outside);
  }
  test::write_file(stem + ".si4", si4_file(entries));
  test::write_file(stem + ".sn4", test::read_bytes(fixture("games.sn4")));
  test::write_file(stem + ".sg4", game_file);
}

class ScidImportWorkers : public testing::TestWithParam<Case> {};

TEST_P(ScidImportWorkers, GiveTheSameResultsAsOne) {
  TempDir dir;
  const std::string stem = dir.str() + "/base";
  write_scid_corpus(stem);
  std::vector<std::string> args = GetParam().options;
  args.insert(args.begin(), stem + ".si4");
  const Outcome one = run_with(1, args, dir.path());
  if (GetParam().rows) {
    ASSERT_NE(one.games, "") << "no rows";
  }
  if (std::string(GetParam().name) == "batches_of_50") {
    // 1200 games, 50 damaged in their moves, 30 outside the game file.
    EXPECT_NE(one.progress.find(R"({"type":"complete","games":1200,)"), std::string::npos) << one.progress;
    EXPECT_NE(one.progress.find(R"("errors":80,)"), std::string::npos) << one.progress;
  }
  for (size_t workers : {3u, 8u}) expect_same(one, run_with(workers, args, dir.path()), workers, GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Options, ScidImportWorkers,
    testing::Values(Case{"batches_of_50", {"--batch-size", "50"}},
                    Case{"skip_and_limit", {"--batch-size", "30", "--skip", "77", "--limit", "900"}},
                    Case{"exit_on_error", {"--batch-size", "5", "--exit-on-error", "--skip", "20"}, false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrik
