// Batch after batch through BatchStore: order within each table, and a failing batch whose
// games stay out while the batches before it stay in.
#include "columnar/batch_store.h"

#include <gtest/gtest.h>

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
  std::string error;
  auto db = DuckDatabase::open(path, DuckAccess::kReadWrite, error);
  if (!db) ADD_FAILURE() << error;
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

// The games of a batch commit only after its annotations: when these fail, none of the
// batch's games is stored, and nothing further is.
TEST(BatchStore, AnAnnotationsFailureKeepsTheBatchsGamesOut) {
#ifndef NDEBUG
  GTEST_SKIP() << "the invalid UTF-8 that makes DuckDB fail is asserted against in this build";
#endif
  TempDir dir;
  std::optional<DuckDatabase> opened = test::native_tables_db(dir.file("d.db"));
  ASSERT_TRUE(opened);
  DuckDatabase& db = *opened;
  BatchStore store(db);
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
  EXPECT_EQ(query_one(db.connection(), "SELECT count(*) FROM games"), "10");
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
