// Imports whose values DuckDB cannot hold under --duckdb-memory-limit: the run ends with
// status 101 and says which option mends it; the same input imports whole under a larger
// limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "columnar/duck_database.h"
#include "support/chessbase/import_fixture.h"
#include "support/duck_query.h"
#include "support/files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::query_one;
using test::run_tavrik;
using test::TempDir;

// About `bytes` of words that do not repeat in a pattern, the same on every run.
std::string words(size_t bytes, uint32_t seed) {
  std::string out;
  out.reserve(bytes + 16);
  uint32_t x = seed * 2654435761u + 1;
  while (out.size() < bytes) {
    const size_t length = 2 + (x >> 8) % 8;
    for (size_t i = 0; i < length; ++i) {
      x = x * 1664525u + 1013904223u;
      out += static_cast<char>('a' + (x >> 24) % 26);
    }
    out += ' ';
  }
  return out;
}

std::string game(int i, const std::string& movetext) {
  return "[Event \"x" + std::to_string(i) + "\"]\n[Result \"*\"]\n\n" + movetext + " *\n\n";
}

// `games` games with one comment of about `bytes` each.
std::string commented_games(int games, size_t bytes) {
  std::string pgn;
  for (int i = 0; i < games; ++i) {
    std::string movetext = "{";
    movetext += words(bytes, i);
    movetext += "} 1. e4 e5";
    pgn += game(i, movetext);
  }
  return pgn;
}

// `games` games of knights going back and forth, `plies` moves each.
std::string long_games(int games, int plies) {
  std::string moves;
  for (int i = 0; i < plies / 4; ++i) {
    moves += std::to_string(2 * i + 1) + ". Nf3 Nf6 " + std::to_string(2 * i + 2) + ". Ng1 Ng8 ";
  }
  std::string pgn;
  for (int i = 0; i < games; ++i) pgn += game(i, moves);
  return pgn;
}

// A ChessBase database of `games` games with a comment of about `bytes` after the first move.
test::FixtureDatabase commented_database(int games, size_t bytes) {
  test::FixtureDatabase db;
  for (int i = 0; i < games; ++i) {
    db.game(test::fixture_game("White", "Black", "e2e4 e7e5", 3, {{1, words(bytes, i), "", 0}}));
  }
  return db;
}

struct TooLarge {
  const char* name;
  // Writes the input into the folder; its path.
  std::function<std::string(const std::string&)> write;
  int games;
};

TooLarge pgn_case(const char* name, std::string pgn, int games) {
  return {name,
          [pgn = std::move(pgn)](const std::string& folder) {
            test::write_file(folder + "/in.pgn", pgn);
            return folder + "/in.pgn";
          },
          games};
}

class ImportMemoryLimit : public testing::TestWithParam<TooLarge> {};

TEST_P(ImportMemoryLimit, AFailureForWantOfMemoryNamesTheOption) {
  TempDir dir;
  const std::string input = GetParam().write(dir.str());

  test::RunResult small =
      run_tavrik({input, "-o", dir.str() + "/small", "--duckdb-memory-limit", "2MB"});
  EXPECT_EQ(small.status, 101) << small.err;
  EXPECT_NE(small.err.find(
                "DuckDB's memory limit cannot hold the values of one row group (16384 rows) at "
                "once: raise --duckdb-memory-limit\n"),
            std::string::npos)
      << small.err;

  const std::string out = dir.str() + "/large";
  test::RunResult large = run_tavrik({input, "-o", out, "--duckdb-memory-limit", "64MB"});
  ASSERT_EQ(large.status, 0) << large.err;
  EXPECT_EQ(large.err.find("--duckdb-memory-limit"), std::string::npos) << large.err;
  auto db = DuckDatabase::open(out + "/database.db", DuckAccess::kReadOnly);
  ASSERT_TRUE(db) << db.status().message();
  EXPECT_EQ(query_one(db->connection(), "SELECT count(*) FROM games"),
            std::to_string(GetParam().games));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ImportMemoryLimit,
    testing::Values(pgn_case("ManyLongComments", commented_games(40, 26000), 40),
                    pgn_case("OneCommentLargerThanTheLimit", commented_games(1, 3000000), 1),
                    pgn_case("LongMoveLists", long_games(8, 100000), 8),
                    TooLarge{"ChessBaseComments",
                             [](const std::string& folder) {
                               return test::write_loose_parts(
                                   folder + "/in", "Base",
                                   test::classic_parts(commented_database(40, 26000)));
                             },
                             40}),
    [](const testing::TestParamInfo<TooLarge>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrik
