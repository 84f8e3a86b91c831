// The binary's import into a native database, read back with SQL.
#include <gtest/gtest.h>

#include <filesystem>

#include "columnar/duck_database.h"
#include "support/duck_query.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::query_one;
using test::run_tavrik;
using test::TempDir;

// Runs the built binary and then reads the database.db it wrote with SQL, so what is checked is
// what really reached the tables. Each test has its own temporary folder and leaves the creation
// of the db folder inside it to the run. The database is opened read-only, and only after the run
// has returned.
const std::string kSample = std::string(TAVRIK_SOURCE_DIR) + "/samples/classics.pgn";

TEST(NativeEndToEnd, ImportIsReadableAndTheFolderCannotBeReused) {
  TempDir dir;
  const std::string out = dir.str() + "/db";
  // The label is passed twice, yet the tags query below expects [club] and not [club, club]: a
  // repeated --tag adds one label.
  test::RunResult first = run_tavrik({kSample, "-o", out, "--tag", "club", "--tag", "club"});
  ASSERT_EQ(first.status, 0) << first.err;
  {
    // The handle lives in this inner block so that it is closed before the second run opens the
    // same file.
    auto db = DuckDatabase::open(out + "/database.db", DuckAccess::kReadOnly);
    ASSERT_TRUE(db) << db.status().message();
    const auto c = db->connection();
    EXPECT_EQ(query_one(c, "SELECT count(*) FROM games"), "24");
    EXPECT_EQ(query_one(c, "SELECT count(*) FROM games WHERE tags::VARCHAR = '[club]'"), "24");
    EXPECT_EQ(query_one(c, "SELECT min(game_id) || '-' || max(game_id) FROM games"), "1-24");
    EXPECT_EQ(query_one(c, "SELECT count(*) FROM games WHERE move_tree IS NULL"), "0");
    EXPECT_EQ(query_one(c, "SELECT count(*) > 0 FROM annotations"), "true");
    EXPECT_EQ(query_one(c, "SELECT count(*) FROM annotations a LEFT JOIN games g USING (game_id) "
                           "WHERE g.game_id IS NULL"),
              "0");
  }
  EXPECT_TRUE(std::filesystem::exists(out + "/database.meta"));

  test::RunResult again = run_tavrik({kSample, "-o", out});
  EXPECT_EQ(again.status, 101);
  // rfind with start 0 can match only at the very beginning, so this is a prefix check.
  EXPECT_EQ(again.err.rfind("Failed to create games table: ", 0), 0u) << again.err;
}

TEST(NativeEndToEnd, AMissingInputLeavesEmptyTablesBehind) {
  TempDir dir;
  const std::string out = dir.str() + "/db";
  test::RunResult run = run_tavrik({dir.str() + "/missing.pgn", "-o", out});
  EXPECT_EQ(run.status, 1) << run.err;
  auto db = DuckDatabase::open(out + "/database.db", DuckAccess::kReadOnly);
  ASSERT_TRUE(db) << db.status().message();
  EXPECT_EQ(query_one(db->connection(), "SELECT count(*) FROM games"), "0");
  EXPECT_EQ(query_one(db->connection(), "SELECT count(*) FROM annotations"), "0");
}

}  // namespace
}  // namespace tavrik
