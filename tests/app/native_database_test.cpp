// open_native_database against a real DuckDB: folders, settings, tables, and the failures
// it returns.
#include "native/native_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/duck_query.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::query_one;
using test::TempDir;
using ::testing::ContainsRegex;

ImportConfig config_for(const std::string& output) {
  ImportConfig config;
  config.output_dir = output;
  return config;
}

std::optional<WriterSetup> open_or_fail(ImportConfig& config) {
  Result<std::optional<WriterSetup>> opened = open_native_database(config);
  if (!opened) {
    ADD_FAILURE() << opened.status().message();
    return std::nullopt;
  }
  return std::move(*opened);
}

// The failure of a set-up that must fail.
Status open_failure(ImportConfig config) {
  Result<std::optional<WriterSetup>> opened = open_native_database(config);
  EXPECT_FALSE(opened.is_ok());
  return opened.status();
}

TEST(NativeDatabase, WithoutOutputCreatesNothing) {
  ImportConfig config;
  config.eco_mode = EcoMode::kFill;
  config.tags = std::vector<std::string>{"a"};
  config.eco_book = EcoIndex{{1, "A00"}};
  EXPECT_FALSE(open_or_fail(config).has_value());
  EXPECT_EQ(config.eco_mode, EcoMode::kFill);
  EXPECT_TRUE(config.tags.has_value());
  EXPECT_TRUE(config.eco_book.has_value());
}

TEST(NativeDatabase, CreatesFoldersSettingsAndTablesAndTakesTheWriterFields) {
  TempDir dir;
  const std::string output = dir.str() + "/a/b/c/";  // trailing separator: doubled, accepted
  ImportConfig config = config_for(output);
  config.eco_mode = EcoMode::kReplace;
  config.tags = std::vector<std::string>{"x", "y"};
  config.eco_book = EcoIndex{{7, "B20"}};
  config.duckdb_memory_limit = "'128MB'";  // quotes are dropped
  std::optional<WriterSetup> setup = open_or_fail(config);
  ASSERT_TRUE(setup.has_value());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "a/b/c/database.db"));
  EXPECT_EQ(setup->eco_mode, EcoMode::kReplace);
  EXPECT_EQ(setup->extra_tags, (std::vector<std::string>{"x", "y"}));
  ASSERT_TRUE(setup->eco_book.has_value());
  EXPECT_EQ(setup->eco_book->at(7), "B20");
  EXPECT_FALSE(config.tags.has_value());
  EXPECT_FALSE(config.eco_book.has_value());

  const auto c = setup->connection.connection();
  EXPECT_EQ(query_one(c, "SELECT current_setting('memory_limit')"), "122.0 MiB");
  EXPECT_EQ(query_one(c, "SELECT current_setting('checkpoint_threshold')"), "244.1 MiB");
  EXPECT_EQ(query_one(c, "SELECT current_setting('autoinstall_known_extensions')"), "false");
  EXPECT_EQ(query_one(c, "SELECT current_setting('autoload_known_extensions')"), "false");
  EXPECT_EQ(query_one(c, "SELECT count(*) FROM games"), "0");
  EXPECT_EQ(query_one(c, "SELECT count(*) FROM annotations"), "0");
}

// The folder's name goes into an SQL text literal when the file is attached: a quote in it
// stays part of the name. The tables get 16384-row row groups; statements run on one thread.
TEST(NativeDatabase, AQuoteInTheFolderNameStaysInThePathAndTablesGetSmallRowGroups) {
  TempDir dir;
  ImportConfig config = config_for(dir.str() + "/it's' AS x (READ_ONLY) --");
  std::optional<WriterSetup> setup = open_or_fail(config);
  ASSERT_TRUE(setup.has_value());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "it's' AS x (READ_ONLY) --" / "database.db"));
  const auto c = setup->connection.connection();
  EXPECT_EQ(query_one(c, "SELECT current_setting('threads')"), "1");
  ASSERT_TRUE(setup->connection.execute("INSERT INTO annotations SELECT i, i, NULL, NULL, NULL FROM range(40000) t(i)").is_ok());
  ASSERT_TRUE(setup->connection.execute("CHECKPOINT").is_ok());
  EXPECT_EQ(query_one(c, "SELECT count(DISTINCT row_group_id) FROM pragma_storage_info('annotations')"), "3");
  // Another connection sees the same database.
  std::optional<DuckConnection> other = setup->connection.connect_again();
  ASSERT_TRUE(other);
  EXPECT_EQ(query_one(other->get(), "SELECT count(*) FROM annotations"), "40000");
}

TEST(NativeDatabase, AnExistingEmptyFolderIsAccepted) {
  TempDir dir;
  ImportConfig config = config_for(dir.str());
  EXPECT_TRUE(open_or_fail(config).has_value());
}

// Every failure is an internal one (status 101) with its message.
TEST(NativeDatabaseFailure, AFolderHoldingADatabaseIsRefused) {
  TempDir dir;
  {
    ImportConfig first = config_for(dir.str());
    ASSERT_TRUE(open_or_fail(first).has_value());
  }
  const Status again = open_failure(config_for(dir.str()));
  EXPECT_EQ(again.exit_status(), 101);
  EXPECT_THAT(again.message(), ContainsRegex("^Failed to create games table: .*already exists"));
}

TEST(NativeDatabaseFailure, AnExistingAnnotationsTableIsRefused) {
  TempDir dir;
  {
    auto db = DuckDatabase::open(dir.str() + "/database.db", DuckAccess::kReadWrite);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute("CREATE TABLE annotations (x INTEGER)").is_ok());
  }
  const Status refused = open_failure(config_for(dir.str()));
  EXPECT_EQ(refused.exit_status(), 101);
  EXPECT_THAT(refused.message(), ContainsRegex("^Failed to create annotations table: "));
}

TEST(NativeDatabaseFailure, SetupFailuresEndWithTheirMessages) {
  TempDir dir;
  std::ofstream(dir.path() / "plain-file") << "x";
  std::filesystem::create_directories(dir.path() / "db-is-a-folder/database.db");
  struct Case {
    std::string output;
    std::string memory_limit;
    std::string message;
  };
  const Case cases[] = {
      {dir.str() + "/plain-file/sub", "256MB", "^Cannot create output directory: "},
      {dir.str() + "/db-is-a-folder", "256MB", "^Cannot open DuckDB database: "},
      {dir.str() + "/bad-limit", "lots of memory", "^Failed to set DuckDB memory_limit: "},
      {dir.str() + "/nul-limit", std::string("1GB\0x", 5), "^Failed to set DuckDB memory_limit: "},
      // The quotes are gone, so DuckDB judges an empty value (and refuses it) instead of
      // failing to parse the statement.
      {dir.str() + "/quotes-limit", "'''",
       "^Failed to set DuckDB memory_limit: .*Memory limit must have a number"},
  };
  for (const Case& c : cases) {
    ImportConfig config = config_for(c.output);
    config.duckdb_memory_limit = c.memory_limit;
    const Status failed = open_failure(config);
    EXPECT_EQ(failed.exit_status(), 101) << c.output;
    EXPECT_THAT(failed.message(), ContainsRegex(c.message)) << c.output;
  }
}

// With extension auto-loading off, "md:" is refused at once instead of downloading (run
// from a folder of its own, in case anything were made).
TEST(NativeDatabaseFailure, AMotherDuckPathFetchesNothing) {
  TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const Status failed = open_failure(config_for("md:"));
  std::filesystem::current_path(before);
  EXPECT_EQ(failed.exit_status(), 101);
  EXPECT_THAT(failed.message(), ContainsRegex("^Cannot open DuckDB database: "));
}

}  // namespace
}  // namespace tavrik
