// The export writes the same bytes, lines and status however its work is spread: one
// reader on wide windows or many readers on narrow ones, single file or chunks, success or
// a failure halfway. And an output that fails halfway stops every thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "columnar/table_schema.h"
#include "export/export_command.h"
#include "export_test_db.h"
#include "support/duck_query.h"

namespace tavrik {
namespace {

using test::read_file;
using test::TempDir;

struct Spread {
  const char* name;
  ExportTuning tuning;
};

// The last two empty DuckDB's cache between runs of windows shorter than the readers' turn.
const Spread kSpreads[] = {
    {"one reader, wide windows", {1, 20000}},
    {"four readers, windows of 7", {4, 7}},
    {"three readers, windows of 1", {3, 1}},
    {"sixteen readers, windows of 50", {16, 50}},
    {"four readers, windows of 7, the cache emptied every window", {4, 7, 1}},
    {"sixteen readers, windows of 3, the cache emptied every 5 windows", {16, 3, 5}},
};

struct Exported {
  test::RunResult run;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
};

// Runs the export in a child (its lines captured) into a fresh folder and reads back
// every file it wrote.
Exported export_with(const std::string& db, const ExportTuning& tuning, std::optional<uint64_t> max_per_file,
                     bool progress = false) {
  TempDir out;
  ExportOptions options;
  options.input = db;
  options.output = out.file("games.pgn");
  options.max_games_per_file = max_per_file;
  options.progress = progress;
  Exported e;
  e.run = test::run_in_child([&] {
    const Status status = run_export(options, tuning);
    if (!status.is_ok()) std::fprintf(stderr, "%s\n", status.message().c_str());
    return status.exit_status();
  });
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(out.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) e.files.emplace_back(name, read_file(out.file(name)));
  return e;
}

void expect_same(const Exported& a, const Exported& b, const char* name) {
  EXPECT_EQ(a.run.status, b.run.status) << name;
  EXPECT_EQ(a.run.out, b.run.out) << name;
  EXPECT_EQ(a.run.err, b.run.err) << name;
  ASSERT_EQ(a.files.size(), b.files.size()) << name;
  for (size_t i = 0; i < a.files.size(); ++i) {
    EXPECT_EQ(a.files[i].first, b.files[i].first) << name;
    EXPECT_TRUE(a.files[i].second == b.files[i].second) << name << ": " << a.files[i].first << " differs";
  }
}

// Two collections with comments, variations, NAGs and set-up positions, imported as one;
// then a game that cannot be played, guiding texts and ids after a gap.
std::string imported_database(const TempDir& dir) {
  const std::string pgn = read_file(std::string(TAVRIK_SOURCE_DIR) + "/samples/classics.pgn") + "\n" +
                          read_file(std::string(TAVRIK_SOURCE_DIR) + "/tests/data/polyglot/random_games.pgn");
  const std::string input = dir.write("all.pgn", pgn);
  const auto imported = test::run_program({TAVRIK_BIN, input, "--output", dir.file("native")});
  EXPECT_EQ(imported.status, 0) << imported.err;
  const std::string db = dir.file("native/database.db");
  const test::DuckFile file(db);
  EXPECT_TRUE(file.ok()) << file.open_error();
  EXPECT_EQ(file.run("INSERT INTO games (game_id, move_tree) VALUES (1000, [0]); "
                     "INSERT INTO games (game_id, tags, move_tree) SELECT range, ['text:x'], [] FROM range(1001, 1040); "
                     "INSERT INTO games (game_id, event, move_tree) SELECT game_id + 5000, event, move_tree FROM games "
                     "WHERE game_id <= 30"),
            "");
  return db;
}

TEST(ExportEquivalence, SameOutputHoweverTheWorkIsSpread) {
  TempDir dir;
  const std::string db = imported_database(dir);
  for (const std::optional<uint64_t> max_per_file : {std::optional<uint64_t>{}, std::optional<uint64_t>{7}}) {
    for (const bool progress : {false, true}) {
      const Exported first = export_with(db, kSpreads[0].tuning, max_per_file, progress);
      EXPECT_EQ(first.run.status, 0) << first.run.err;
      EXPECT_NE(first.run.err.find(progress ? "\"game_id\":1000," : "Skipped game 1000: "), std::string::npos)
          << first.run.err;
      EXPECT_EQ(first.files.size(), max_per_file ? 16u : 1u);  // 80 + 30 games, 7 a file
      for (const Spread& spread : kSpreads) expect_same(first, export_with(db, spread.tuning, max_per_file, progress), spread.name);
    }
  }
}

TEST(ExportEquivalence, AFailureHalfwayLeavesTheSameOutput) {
  TempDir dir;
  const std::string db = dir.file("database.db");
  test::make_database(db,
                      {"CREATE TABLE games (game_id INTEGER, event VARCHAR, site VARCHAR, round VARCHAR, white VARCHAR, "
                       "black VARCHAR, annotator VARCHAR, time_control VARCHAR, eco VARCHAR, date BIGINT, result "
                       "UTINYINT, white_elo USMALLINT, black_elo USMALLINT, tags VARCHAR[], move_tree USMALLINT[], "
                       "starting_fen VARCHAR, headers MAP(VARCHAR, VARCHAR))",
                       annotations_table_statement(),
                       "INSERT INTO games (game_id, move_tree) SELECT range, [3364, 796] FROM range(1, 201)",
                       "UPDATE games SET date = 4294967296 WHERE game_id = 120"},
                      false);
  // The games before the window that holds the bad value: windows of 7 from 1 put 120
  // in [120, 127), windows of 50 in [101, 151).
  const std::pair<int64_t, size_t> cases[] = {{7, 119}, {50, 100}};
  for (const auto& [window, games] : cases) {
    const Exported one = export_with(db, {1, window}, std::nullopt);
    EXPECT_EQ(one.run.status, 1);
    EXPECT_EQ(one.run.err, "Export failed: Conversion Error: value 4294967296 of column date is out of range\n");
    ASSERT_EQ(one.files.size(), 1u);
    const std::string& text = one.files[0].second;
    size_t written = 0;
    for (size_t at = 0; (at = text.find("[Event ", at)) != std::string::npos; ++at) ++written;
    EXPECT_EQ(written, games) << window;
    EXPECT_TRUE(text.ends_with("1. e4 e5 *\n\n"));
    for (unsigned readers : {2u, 3u, 16u}) {
      expect_same(one, export_with(db, {readers, window}, std::nullopt), "several readers");
    }
  }
}

// Writes to a full device fail at the first flush, with windows still being read and
// formatted on every reader: the export ends with the system's text, no thread left waiting.
TEST(ExportEquivalence, AFullDiskStopsEveryThread) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  const std::string db = dir.file("database.db");
  test::make_database(db, {"INSERT INTO games (game_id, move_tree) SELECT range, [3364, 796] FROM range(1, 5001)"});
  for (const Spread& spread : kSpreads) {
    ExportOptions options;
    options.input = db;
    options.output = "/dev/full";
    const auto r = test::run_in_child([&] {
      const Status status = run_export(options, spread.tuning);
      std::fprintf(stderr, "%s\n", status.message().c_str());
      return status.exit_status();
    });
    EXPECT_EQ(r.status, 1) << spread.name;
    EXPECT_EQ(r.err, "Export failed: No space left on device\n") << spread.name;
    EXPECT_EQ(r.out, "") << spread.name;
  }
  const auto binary = test::run_program({TAVRIK_BIN, "export", db, "-o", "/dev/full"});
  EXPECT_EQ(binary.status, 1);
  EXPECT_EQ(binary.err, "Export failed: No space left on device\n");
}

}  // namespace
}  // namespace tavrik
