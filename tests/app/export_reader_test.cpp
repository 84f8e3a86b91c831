// The export reader against small databases built with SQL: windows and gaps, the label
// filter, the conversions of NULLs and odd values, and annotations per game.
#include <gtest/gtest.h>

#include <thread>

#include "export/export_reader.h"
#include "columnar/table_schema.h"
#include "export_test_db.h"

namespace tavrik {
namespace {

using test::make_database;
using test::TempDir;

struct ReadBack {
  Status error;
  std::vector<ExportBatch> batches;
};

ReadBack read_all(const std::string& path, int64_t window = EXPORT_ID_WINDOW) {
  std::string error;
  auto connection = DuckDatabase::open(path, DuckAccess::kReadOnly, error);
  EXPECT_TRUE(connection) << error;
  auto [sender, receiver] = ExportChannel::make();
  ReadBack back;
  std::thread sink([&back, r = std::move(receiver)]() mutable {
    while (auto batch = r.receive()) back.batches.push_back(std::move(*batch));
  });
  back.error = export_reader(*connection, window, sender);
  sender.close();
  sink.join();
  return back;
}

std::vector<int32_t> ids(const ExportBatch& b) {
  std::vector<int32_t> out;
  for (const auto& g : b.games) out.push_back(g.game_id);
  return out;
}

TEST(ExportReader, EmptyTableSendsNothing) {
  TempDir dir;
  make_database(dir.file("database.db"), {});
  const ReadBack back = read_all(dir.file("database.db"));
  EXPECT_TRUE(back.error.is_ok());
  EXPECT_TRUE(back.batches.empty());
}

TEST(ExportReader, WindowsSkipGapsAndGuidingTexts) {
  TempDir dir;
  make_database(dir.file("database.db"),
                {"INSERT INTO games (game_id) SELECT range FROM range(1, 11)",
                 "INSERT INTO games (game_id) SELECT range FROM range(1000000, 1000011)",
                 // A window holding only guiding texts sends nothing.
                 "INSERT INTO games (game_id, tags) VALUES (500000, ['text:guide']), (500001, ['x', 'text:'])",
                 // Labels that do not begin with text: keep the game.
                 "INSERT INTO games (game_id, tags) VALUES (2000000, ['mytext:a', NULL])"});
  const ReadBack back = read_all(dir.file("database.db"));
  ASSERT_TRUE(back.error.is_ok()) << back.error.message();
  ASSERT_EQ(back.batches.size(), 3u);
  EXPECT_EQ(ids(back.batches[0]), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(back.batches[1].games.size(), 11u);
  EXPECT_EQ(back.batches[1].games.front().game_id, 1000000);
  ASSERT_EQ(back.batches[2].games.size(), 1u);
  EXPECT_EQ(back.batches[2].games[0].tags, (std::vector<std::string>{"mytext:a", ""}));
}

TEST(ExportReader, GamesComeInIdOrderWithinAWindow) {
  TempDir dir;
  make_database(dir.file("database.db"), {"INSERT INTO games (game_id) VALUES (5), (3), (9), (1), (4)"});
  const ReadBack back = read_all(dir.file("database.db"), 4);
  ASSERT_TRUE(back.error.is_ok());
  ASSERT_EQ(back.batches.size(), 3u);
  EXPECT_EQ(ids(back.batches[0]), (std::vector<int32_t>{1, 3, 4}));
  EXPECT_EQ(ids(back.batches[1]), (std::vector<int32_t>{5}));
  EXPECT_EQ(ids(back.batches[2]), (std::vector<int32_t>{9}));
}

TEST(ExportReader, ColumnValuesAndConversions) {
  TempDir dir;
  make_database(
      dir.file("database.db"),
      {"INSERT INTO games (game_id, event, site, round, white, black, annotator, time_control, eco, date, result, "
       "white_elo, black_elo, move_tree, starting_fen, headers) VALUES "
       "(1, 'E', 'S', '1.2', 'W', 'B', 'A', '40/7200', 'C20', 20240131, 1, 2700, 65535, [796, 65534, 65533], "
       "'8/8/8/8/8/8/8/K1k5 w - - 0 1', MAP {'Opening': 'x', 'Null': NULL, 'Z': 'z'})",
       "INSERT INTO games (game_id, result, move_tree) VALUES (2, NULL, [1, NULL, 3]), (3, 9, NULL), (4, 6, [])",
       "INSERT INTO games (game_id, headers) VALUES (5, MAP {}), (6, MAP {'Only': NULL})"});
  const ReadBack back = read_all(dir.file("database.db"));
  ASSERT_TRUE(back.error.is_ok()) << back.error.message();
  ASSERT_EQ(back.batches.size(), 1u);
  const auto& g = back.batches[0].games;
  ASSERT_EQ(g.size(), 6u);
  EXPECT_EQ(g[0].event, "E");
  EXPECT_EQ(g[0].site, "S");
  EXPECT_EQ(g[0].round, "1.2");
  EXPECT_EQ(g[0].white, "W");
  EXPECT_EQ(g[0].black, "B");
  EXPECT_EQ(g[0].annotator, "A");
  EXPECT_EQ(g[0].time_control, "40/7200");
  EXPECT_EQ(g[0].eco, "C20");
  EXPECT_EQ(g[0].date, 20240131u);
  EXPECT_EQ(g[0].result, GameResult::kWhiteWins);
  EXPECT_EQ(g[0].white_elo, 2700);
  EXPECT_EQ(g[0].black_elo, 65535);
  EXPECT_EQ(g[0].moves, (std::vector<MoveCode>{796, 65534, 65533}));
  EXPECT_EQ(g[0].starting_fen, "8/8/8/8/8/8/8/K1k5 w - - 0 1");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(g[0].headers, (Pairs{{"Opening", "x"}, {"Z", "z"}}));
  EXPECT_FALSE(g[0].tags);

  EXPECT_EQ(g[1].result, GameResult::kAbsent);
  EXPECT_EQ(g[1].moves, (std::vector<MoveCode>{1, 0, 3}));
  EXPECT_FALSE(g[1].event);
  EXPECT_FALSE(g[1].date);
  EXPECT_FALSE(g[1].white_elo);
  EXPECT_EQ(g[2].result, GameResult::kOther);
  EXPECT_TRUE(g[2].moves.empty());
  EXPECT_EQ(g[3].result, GameResult::kStalemate);
  EXPECT_FALSE(g[4].headers);  // an empty map
  EXPECT_FALSE(g[5].headers);  // no usable entry
}

TEST(ExportReader, AnnotationsJoinTheirGame) {
  TempDir dir;
  make_database(dir.file("database.db"),
                {"INSERT INTO games (game_id) VALUES (1), (2), (3)",
                 "INSERT INTO games (game_id, tags) VALUES (4, ['text:t'])",
                 "INSERT INTO annotations VALUES (1, 0, 'c0', NULL, [1, 2]), (1, 5, NULL, 'sc', NULL), "
                 "(2, 1, 'first', NULL, NULL), (4, 0, 'text', NULL, NULL)",
                 // A later row for the same game and move replaces the earlier one.
                 "INSERT INTO annotations VALUES (2, 1, 'second', NULL, [7])"});
  const ReadBack back = read_all(dir.file("database.db"));
  ASSERT_TRUE(back.error.is_ok());
  ASSERT_EQ(back.batches.size(), 1u);
  const auto& g = back.batches[0].games;
  ASSERT_EQ(g.size(), 3u);
  ASSERT_EQ(g[0].annotations.size(), 2u);
  const ExportAnnotation* a0 = g[0].annotations.find(0);
  ASSERT_TRUE(a0);
  EXPECT_EQ(a0->comment, "c0");
  EXPECT_EQ(a0->nags, (std::vector<uint8_t>{1, 2}));
  const ExportAnnotation* a5 = g[0].annotations.find(5);
  ASSERT_TRUE(a5);
  EXPECT_TRUE(a5->nags.empty());
  EXPECT_EQ(a5->starting_comment, "sc");
  EXPECT_FALSE(a5->comment);
  EXPECT_FALSE(g[0].annotations.find(1));
  ASSERT_EQ(g[1].annotations.size(), 1u);
  EXPECT_EQ(g[1].annotations.find(1)->comment, "second");
  EXPECT_EQ(g[1].annotations.find(1)->nags, (std::vector<uint8_t>{7}));
  EXPECT_TRUE(g[2].annotations.empty());
}

TEST(ExportReader, ValuesOutOfRangeAndMissingTablesAreErrors) {
  {
    TempDir dir;
    make_database(dir.file("database.db"),
                  {"CREATE TABLE games (game_id BIGINT, event VARCHAR, site VARCHAR, round VARCHAR, white VARCHAR, "
                   "black VARCHAR, annotator VARCHAR, time_control VARCHAR, eco VARCHAR, date BIGINT, result "
                   "UTINYINT, white_elo USMALLINT, black_elo USMALLINT, tags VARCHAR[], move_tree USMALLINT[], "
                   "starting_fen VARCHAR, headers MAP(INTEGER, VARCHAR))",
                   annotations_table_statement(),
                   "INSERT INTO games (game_id, date, headers) VALUES (1, 20200101, MAP {1: 'a'}), (5000000000, 1, NULL)"},
                  false);
    const ReadBack back = read_all(dir.file("database.db"));
    ASSERT_FALSE(back.error.is_ok());
    EXPECT_NE(back.error.message().find("5000000000"), std::string::npos) << back.error.message();
    // The window before the bad value was sent; a map that is not text to text reads as none.
    ASSERT_EQ(back.batches.size(), 1u);
    EXPECT_FALSE(back.batches[0].games[0].headers);
  }
  {
    TempDir dir;
    make_database(dir.file("database.db"), {"CREATE TABLE games (game_id INTEGER, tags VARCHAR[])",
                                            "INSERT INTO games VALUES (1, NULL)"},
                  false);
    const ReadBack back = read_all(dir.file("database.db"));
    ASSERT_FALSE(back.error.is_ok());
    EXPECT_NE(back.error.message().find("annotations"), std::string::npos) << back.error.message();
  }
}

TEST(ExportReader, StoppedSinkEndsTheReader) {
  TempDir dir;
  make_database(dir.file("database.db"), {"INSERT INTO games (game_id) SELECT range FROM range(1, 100)"});
  std::string error;
  auto connection = DuckDatabase::open(dir.file("database.db"), DuckAccess::kReadOnly, error);
  ASSERT_TRUE(connection);
  auto [sender, receiver] = ExportChannel::make();
  receiver.close();
  EXPECT_EQ(export_reader(*connection, 10, sender).message(), "PGN writer stopped");
}

}  // namespace
}  // namespace tavrik
