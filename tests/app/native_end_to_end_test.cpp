// The binary's import into a native database, read back with SQL.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "columnar/duck_database.h"
#include "columnar/test_duck_support.h"

namespace tavrik {
namespace {

using testing_support::query_one;
using testing_support::ScratchDir;

struct RunResult {
  int status;
  std::string err;
};

RunResult run_tavrik(const std::string& args, const ScratchDir& dir) {
  const std::string err_path = dir.str() + "/stderr.txt";
  const std::string command = std::string(TAVRIK_BIN) + " " + args + " 2>" + err_path;
  const int raw = std::system(command.c_str());
  std::ifstream in(err_path);
  std::stringstream s;
  s << in.rdbuf();
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, s.str()};
}

const std::string kSample = std::string(TAVRIK_SOURCE_DIR) + "/samples/classics.pgn";

TEST(NativeEndToEnd, ImportIsReadableAndTheFolderCannotBeReused) {
  ScratchDir dir;
  const std::string out = dir.str() + "/db";
  RunResult first = run_tavrik(kSample + " -o " + out + " --tag club --tag club", dir);
  ASSERT_EQ(first.status, 0) << first.err;
  {
    std::string error;
    auto db = DuckDatabase::open(out + "/database.db", DuckAccess::kReadOnly, error);
    ASSERT_TRUE(db) << error;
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

  RunResult again = run_tavrik(kSample + " -o " + out, dir);
  EXPECT_EQ(again.status, 101);
  EXPECT_EQ(again.err.rfind("Failed to create games table: ", 0), 0u) << again.err;
}

TEST(NativeEndToEnd, AMissingInputLeavesEmptyTablesBehind) {
  ScratchDir dir;
  const std::string out = dir.str() + "/db";
  RunResult run = run_tavrik(dir.str() + "/missing.pgn -o " + out, dir);
  EXPECT_EQ(run.status, 1) << run.err;
  std::string error;
  auto db = DuckDatabase::open(out + "/database.db", DuckAccess::kReadOnly, error);
  ASSERT_TRUE(db) << error;
  EXPECT_EQ(query_one(db->connection(), "SELECT count(*) FROM games"), "0");
  EXPECT_EQ(query_one(db->connection(), "SELECT count(*) FROM annotations"), "0");
}

}  // namespace
}  // namespace tavrik
