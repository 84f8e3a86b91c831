// Opening a database file with small row groups: where DuckDB spills blocks under its
// memory limit.
#include "columnar/duck_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/duck_query.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::query_one;
using test::TempDir;

TEST(DuckDatabase, BlocksOfAFileWithSmallRowGroupsSpillBesideIt) {
  TempDir dir;
  const std::string path = dir.str() + "/it's/database.db";
  std::filesystem::create_directories(dir.str() + "/it's");
  std::string error;
  std::optional<DuckDatabase> db = DuckDatabase::open_with_row_groups(path, 16384, error);
  ASSERT_TRUE(db) << error;
  // Not ".tmp" of the working directory, shared by every process started there.
  EXPECT_EQ(query_one(db->connection(), "SELECT current_setting('temp_directory')"), path + ".tmp");
}

}  // namespace
}  // namespace tavrik
