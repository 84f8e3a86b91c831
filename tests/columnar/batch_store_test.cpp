// Batch after batch through BatchStore: order within each table, and a failing batch whose
// games stay out while the batches before it stay in.
#include "columnar/batch_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "columnar/table_schema.h"
#include "support/duck_query.h"
#include "support/native_tables_db.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::query_one;
using test::query_rows;
using test::TempDir;

DuckDatabase open_db(const std::string& path) {
  auto db = DuckDatabase::open(path, DuckAccess::kReadWrite);
  if (!db) ADD_FAILURE() << db.status().message();
  return std::move(*db);
}

// `bad_last`: the last comment is invalid UTF-8, which DuckDB refuses at the flush.
void make(int32_t first, int n, std::vector<GameRow>& games, AnnotationRows& notes, bool bad_last = false) {
  games.clear();
  notes.clear();
  for (int i = 0; i < n; ++i) {
    games.emplace_back().game_id = first + i;
    const std::string text = bad_last && i == n - 1 ? "\xff\xfe" : "long enough comment text " + std::to_string(first + i);
    notes.set_comment(notes.add(first + i, 0), text);
  }
}

TEST(BatchStore, KeepsTheOrderOfBatchesInBothTables) {
  TempDir dir;
  std::optional<DuckDatabase> opened = test::native_tables_db(dir.file("d.db"));
  ASSERT_TRUE(opened);
  DuckDatabase& db = *opened;
  {
    BatchStore store(db);
    std::vector<GameRow> games;
    AnnotationRows notes;
    int32_t next = 1;
    for (int b = 0; b < 6; ++b) {
      make(next, 2500 + b * 100, games, notes);
      next += static_cast<int32_t>(games.size());
      ASSERT_TRUE(store.store(games, std::move(notes)).is_ok());
    }
    games.clear();  // a batch without games still stores its annotations
    notes.clear();
    notes.set_nags(notes.add(next, 0), {});
    ASSERT_TRUE(store.store(games, std::move(notes)).is_ok());
    ASSERT_TRUE(store.finish().is_ok());
  }
  const auto games = query_rows(db.connection(), "SELECT game_id FROM games");
  const auto notes = query_rows(db.connection(), "SELECT game_id, comment FROM annotations");
  ASSERT_EQ(games.size(), 16500u);
  ASSERT_EQ(notes.size(), 16501u);
  for (size_t i = 0; i < games.size(); ++i) {
    ASSERT_EQ(games[i][0], std::to_string(i + 1));
    ASSERT_EQ(notes[i][1], "long enough comment text " + std::to_string(i + 1));
  }
  EXPECT_EQ(notes.back()[1], std::nullopt);
}

// The step between groups runs once after each group of games commits, with every batch
// before it whole in the tables; its failure is the store's.
TEST(BatchStore, RunsTheStepBetweenGroupsAfterEachGroupCommits) {
  for (const bool fails : {false, true}) {
    TempDir dir;
    std::optional<DuckDatabase> opened = test::native_tables_db(dir.file("d.db"));
    ASSERT_TRUE(opened);
    DuckDatabase& db = *opened;
    BatchStoreOptions options;
    options.games_commit_rows = 250;  // groups of three batches of 100
    std::vector<std::string> seen;    // games and annotations stored at each step
    options.between_groups = [&]() -> Status {
      seen.push_back(query_one(db.connection(), "SELECT count(*) FROM games") + " " +
                     query_one(db.connection(), "SELECT count(*) FROM annotations"));
      if (fails) return Status::internal_error("the step failed");
      return db.drop_cached_blocks("256MB");
    };
    Status last;
    {
      BatchStore store(db, options);
      std::vector<GameRow> games;
      AnnotationRows notes;
      for (int b = 0; b < 7 && last.is_ok(); ++b) {
        make(b * 100 + 1, 100, games, notes);
        last = store.store(games, std::move(notes));
      }
      if (last.is_ok()) last = store.finish();
    }
    if (fails) {
      EXPECT_EQ(last.message(), "the step failed");
      EXPECT_EQ(seen, std::vector<std::string>{"300 300"});
      continue;
    }
    ASSERT_TRUE(last.is_ok()) << last.message();
    EXPECT_EQ(seen, (std::vector<std::string>{"300 300", "600 600"}));
    EXPECT_EQ(query_one(db.connection(), "SELECT count(*) || ' ' || max(game_id) FROM games"), "700 700");
    EXPECT_EQ(query_one(db.connection(), "SELECT count(*) FROM annotations"), "700");
  }
}

// Failures made by invalid UTF-8, which DuckDB refuses at the flush; a fresh database each.
class BatchStoreFailure : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef NDEBUG
    GTEST_SKIP() << "the invalid UTF-8 that makes DuckDB fail is asserted against in this build";
#endif
    opened_ = test::native_tables_db(dir_.file("d.db"));
    ASSERT_TRUE(opened_);
  }
  DuckDatabase& db() { return *opened_; }

 private:
  TempDir dir_;
  std::optional<DuckDatabase> opened_;
};

// The games of a batch commit only after its annotations: when these fail, none of the
// batch's games is stored (nor those of its group not yet committed), and nothing further is.
TEST_F(BatchStoreFailure, AnAnnotationsFailureKeepsTheBatchsGamesOut) {
  DuckDatabase& db = this->db();
  BatchStoreOptions options;
  options.games_commit_rows = 5;  // the first batch commits at once
  BatchStore store(db, options);
  std::vector<GameRow> games;
  AnnotationRows notes;
  make(1, 10, games, notes);
  ASSERT_TRUE(store.store(games, std::move(notes)).is_ok());
  make(11, 3000, games, notes, true);
  const auto failure = store.store(games, std::move(notes));
  ASSERT_FALSE(failure.is_ok());
  EXPECT_EQ(failure.message().rfind("Failed to flush appender: ", 0), 0u) << failure.message();
  EXPECT_EQ(query_one(db.connection(), "SELECT count(*) || ' ' || max(game_id) FROM games"), "10 10");
  EXPECT_EQ(query_one(db.connection(), "SELECT count(*) FROM annotations"), "10");
  make(3011, 10, games, notes);
  EXPECT_EQ(store.store(games, std::move(notes)).message(), failure.message());  // nothing further starts
  EXPECT_EQ(store.finish().message(), failure.message());
  EXPECT_EQ(query_one(db.connection(), "SELECT count(*) FROM games"), "10");

  // A group not yet committed goes with the failure; its annotations stay.
  TempDir other;
  std::optional<DuckDatabase> second = test::native_tables_db(other.file("d.db"));
  ASSERT_TRUE(second);
  options.games_commit_rows = 15;
  BatchStore grouped(*second, options);
  make(1, 10, games, notes);
  ASSERT_TRUE(grouped.store(games, std::move(notes)).is_ok());
  make(11, 10, games, notes, true);
  ASSERT_FALSE(grouped.store(games, std::move(notes)).is_ok());
  EXPECT_EQ(query_one(second->connection(), "SELECT count(*) FROM games"), "0");
  EXPECT_EQ(query_one(second->connection(), "SELECT count(*) FROM annotations"), "10");
}

// When a batch's games fail, the open group's games go, the annotations of that batch and
// those before it stay, and nothing of the batches after it is stored, however far they got
// while the games were still appending.
TEST_F(BatchStoreFailure, AGamesFailureStoresNothingOfTheLaterBatches) {
  DuckDatabase& db = this->db();
  BatchStoreOptions options;
  options.games_commit_rows = 100000;  // one group: nothing waits for the games before the end
  Status failure;
  {
    BatchStore store(db, options);
    std::vector<GameRow> games;
    AnnotationRows notes;
    make(1, 10, games, notes);
    ASSERT_TRUE(store.store(games, std::move(notes)).is_ok());
    // Many games and one annotation row: the games are still appending when the later
    // batches' annotations are.
    make(11, 30000, games, notes);
    games.back().event = "\xff\xfe";  // DuckDB refuses it at the flush
    notes.clear();
    notes.set_comment(notes.add(11, 0), "the one row");
    failure = store.store(games, std::move(notes));
    for (int32_t first = 30011; failure.is_ok() && first < 30011 + 40; first += 10) {
      make(first, 10, games, notes);  // small ones, whose annotations would be quick to commit
      failure = store.store(games, std::move(notes));
    }
    if (failure.is_ok()) failure = store.finish();
    ASSERT_FALSE(failure.is_ok());
    EXPECT_EQ(failure.message().rfind("Failed to flush appender: ", 0), 0u) << failure.message();
    EXPECT_EQ(store.finish().message(), failure.message());
  }
  EXPECT_EQ(query_one(db.connection(), "SELECT count(*) FROM games"), "0");
  EXPECT_EQ(query_one(db.connection(), "SELECT count(*) || ' ' || max(game_id) FROM annotations"), "11 11");
}

// Games commit in groups of batches, each once its annotations have: cut off after any
// batch (the process ends without closing the database), the file holds whole groups of
// games, each with every annotation row, and at most the annotations of the group after.
TEST(BatchStore, ACrashLeavesWholeGroupsOfGamesWithAllTheirAnnotations) {
  for (int crash_after = 1; crash_after <= 7; ++crash_after) {
    TempDir dir;
    const std::string path = dir.file("d.db");
    {
      std::optional<DuckDatabase> created = test::native_tables_db(path);
      ASSERT_TRUE(created);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Result<DuckDatabase> db = DuckDatabase::open(path, DuckAccess::kReadWrite);
      if (!db) _exit(3);
      BatchStoreOptions options;
      options.games_commit_rows = 250;  // groups of three batches
      options.annotation_connections = 2;
      options.least_part_rows = 100;
      options.row_group_rows = 100;
      BatchStore store(*db, options);
      std::vector<GameRow> games;
      AnnotationRows notes;
      for (int b = 0; b < crash_after; ++b) {
        games.clear();
        notes.clear();
        for (int i = 0; i < 100; ++i) {
          const int32_t id = b * 100 + i + 1;
          games.emplace_back().game_id = id;
          for (int m = 0; m < 3; ++m) notes.set_comment(notes.add(id, m), "a comment " + std::to_string(m));
        }
        if (!store.store(games, std::move(notes)).is_ok()) _exit(4);
      }
      _exit(0);  // no commit, close or checkpoint beyond what store did
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    DuckDatabase db = open_db(path);  // replays the log
    const int groups = crash_after / 3;
    EXPECT_EQ(query_one(db.connection(), "SELECT count(*) FROM games"), std::to_string(groups * 300)) << crash_after;
    EXPECT_EQ(query_one(db.connection(),
                        "SELECT count(*) FROM games g WHERE (SELECT count(*) FROM annotations a "
                        "WHERE a.game_id = g.game_id) <> 3"),
              "0");
    // The annotations stored are the rows' first ones, those of the last batch perhaps
    // still on their way.
    const int notes = std::stoi(query_one(db.connection(), "SELECT count(*) FROM annotations"));
    EXPECT_GE(notes, groups * 300) << crash_after;
    EXPECT_LE(notes, crash_after * 300) << crash_after;
    EXPECT_EQ(query_one(db.connection(), "SELECT coalesce(max((game_id - 1) * 3 + move_id + 1), 0) FROM annotations"),
              std::to_string(notes));
  }
}

TEST(BatchStore, AMissingAnnotationsTableStoresNoGames) {
  TempDir dir;
  DuckDatabase db = open_db(dir.str() + "/d.db");
  ASSERT_TRUE(db.execute(games_table_statement()).is_ok());  // no annotations table
  BatchStore store(db);
  std::vector<GameRow> games;
  AnnotationRows notes;
  make(1, 10, games, notes);
  const auto failure = store.store(games, std::move(notes));
  ASSERT_FALSE(failure.is_ok());
  EXPECT_EQ(failure.message().rfind("Failed to create annotations appender: ", 0), 0u) << failure.message();
  EXPECT_EQ(query_one(db.connection(), "SELECT count(*) FROM games"), "0");
}

}  // namespace
}  // namespace tavrik
