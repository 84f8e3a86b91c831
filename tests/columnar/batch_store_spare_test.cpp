// BatchStore hands back the emptied annotation list of the batch it has stored.
#include <gtest/gtest.h>

#include <cstdio>

#include "columnar/batch_store.h"
#include "columnar/table_schema.h"
#include "support/duck_query.h"
#include "support/native_tables_db.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

TEST(BatchStoreSpare, GivesBackTheStoredAnnotationListEmptied) {
  test::TempDir dir;
  std::optional<DuckDatabase> db = test::native_tables_db(dir.file("d.db"));
  ASSERT_TRUE(db);
  BatchStore store(*db);
  EXPECT_EQ(store.take_spare_rows().capacity(), 0u);  // nothing stored yet
  std::vector<GameRow> games(1);
  std::vector<AnnotationRow> notes(300);
  for (auto& a : notes) a.comment.emplace(1, 'x');
  ASSERT_TRUE(store.store(games, std::move(notes)).is_ok());
  std::vector<AnnotationRow> spare = store.take_spare_rows();
  EXPECT_TRUE(spare.empty());
  EXPECT_GE(spare.capacity(), 300u);
  EXPECT_EQ(test::query_one(db->connection(), "SELECT count(*) FROM annotations"), "300");
}

}  // namespace
}  // namespace tavrik

namespace tavrik {
namespace {

TEST(BatchStoreSplit, AppendsALargeBatchInTwoHalvesInRowOrder) {
  test::TempDir dir;
  std::optional<DuckDatabase> db = test::native_tables_db(dir.file("d.db"));
  ASSERT_TRUE(db);
  const size_t n = BatchStore::kSplitRows + 7;
  {
    BatchStore store(*db);
    for (int batch = 0; batch < 2; ++batch) {
      std::vector<GameRow> games(1);
      games[0].game_id = batch + 1;
      std::vector<AnnotationRow> notes(n);
      for (size_t i = 0; i < n; ++i) {
        notes[i].game_id = batch + 1;
        notes[i].move_id = static_cast<int32_t>(i);
        if (i % 3 == 0) {
          char text[32];
          std::snprintf(text, sizeof text, "[%%clk 0:00:%02zu]", i % 60);
          notes[i].comment.emplace(text);
        }
        if (i % 3 == 1) notes[i].nags = std::vector<uint8_t>{1};
        if (i % 3 == 2) notes[i].starting_comment.emplace(1, 's');
      }
      ASSERT_TRUE(store.store(games, std::move(notes)).is_ok());
    }
  }
  EXPECT_EQ(test::query_one(db->connection(), "SELECT count(*) FROM annotations"),
            std::to_string(2 * n));
  // Stored order is the rows' order: each (game_id, move_id) follows the one before.
  EXPECT_EQ(test::query_one(
                db->connection(),
                "SELECT count(*) FROM (SELECT game_id * 10000000 + move_id - "
                "lag(game_id * 10000000 + move_id) OVER () AS step FROM annotations) "
                "WHERE step <= 0"),
            "0");
}

}  // namespace
}  // namespace tavrik
