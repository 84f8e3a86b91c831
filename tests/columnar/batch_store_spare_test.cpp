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
  AnnotationRows notes;
  for (int i = 0; i < 300; ++i) notes.set_comment(notes.add(0, 0), "x");
  ASSERT_TRUE(store.store(games, std::move(notes)).is_ok());
  AnnotationRows spare = store.take_spare_rows();
  EXPECT_TRUE(spare.empty());
  EXPECT_GE(spare.capacity(), 300u);
  ASSERT_TRUE(store.finish().is_ok());  // the games' open transaction would not see them
  EXPECT_EQ(test::query_one(db->connection(), "SELECT count(*) FROM annotations"), "300");
}

}  // namespace
}  // namespace tavrik

namespace tavrik {
namespace {

TEST(BatchStoreSplit, AppendsALargeBatchInPartsInRowOrder) {
  test::TempDir dir;
  std::optional<DuckDatabase> db = test::native_tables_db(dir.file("d.db"));
  ASSERT_TRUE(db);
  const size_t n = 3507;
  BatchStoreOptions options;
  options.annotation_connections = 3;
  options.least_part_rows = 1000;
  options.row_group_rows = 1000;
  {
    BatchStore store(*db, options);
    for (int batch = 0; batch < 2; ++batch) {
      std::vector<GameRow> games(1);
      games[0].game_id = batch + 1;
      AnnotationRows notes;
      const uint8_t nag = 1;
      for (size_t i = 0; i < n; ++i) {
        const size_t row = notes.add(batch + 1, static_cast<int32_t>(i));
        if (i % 3 == 0) {
          char text[32];
          std::snprintf(text, sizeof text, "[%%clk 0:00:%02zu]", i % 60);
          notes.set_comment(row, text);
        }
        if (i % 3 == 1) notes.set_nags(row, std::span<const uint8_t>(&nag, 1));
        if (i % 3 == 2) notes.set_starting_comment(row, "s");
      }
      ASSERT_TRUE(store.store(games, std::move(notes)).is_ok());
    }
    ASSERT_TRUE(store.finish().is_ok());
  }
  EXPECT_EQ(test::query_one(db->connection(), "SELECT count(*) FROM annotations"),
            std::to_string(2 * n));
  EXPECT_EQ(test::query_one(db->connection(), "SELECT count(*) FROM games"), "2");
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
