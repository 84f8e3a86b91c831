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
  Result<DuckDatabase> db = DuckDatabase::open_with_row_groups(path, 16384);
  ASSERT_TRUE(db) << db.status().message();
  // Not ".tmp" of the working directory, shared by every process started there.
  EXPECT_EQ(query_one(db->connection(), "SELECT current_setting('temp_directory')"), path + ".tmp");
}

// A refused open comes back as a failed status holding DuckDB's text alone: the caller
// names the file in its own message.
TEST(DuckDatabase, ARefusedOpenIsAFailedStatusWithDuckDBsText) {
  TempDir dir;
  const std::string missing = dir.str() + "/missing/database.db";
  struct Case {
    const char* name;
    Result<DuckDatabase> db;
  };
  Case cases[] = {
      {"read-only", DuckDatabase::open(missing, DuckAccess::kReadOnly)},
      {"read-write", DuckDatabase::open(missing, DuckAccess::kReadWrite)},
      {"row groups", DuckDatabase::open_with_row_groups(missing, 16384)},
  };
  for (Case& c : cases) {
    ASSERT_FALSE(c.db) << c.name;
    EXPECT_EQ(c.db.status().code(), StatusCode::internal_error) << c.name;
    EXPECT_NE(c.db.status().message(), "") << c.name;
    EXPECT_EQ(c.db.status().message().find('\n'), std::string::npos) << c.name;
    EXPECT_FALSE(c.db.status().message().starts_with("Cannot open")) << c.name;
  }
}

}  // namespace
}  // namespace tavrik
