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

// The store lets go of a stored batch's rows: a block's store comes back to its pool with
// its room, for the readers to refill.
TEST(BatchStoreSpare, LetsGoOfStoredRowsSoTheirStoreComesBackToItsPool) {
  test::TempDir dir;
  std::optional<DuckDatabase> db = test::native_tables_db(dir.file("d.db"));
  ASSERT_TRUE(db);
  BatchStore store(*db);
  EXPECT_TRUE(store.take_spare_rows().empty());  // nothing stored yet
  const std::shared_ptr<AnnotationStorePool> pool = AnnotationStorePool::make(size_t{1} << 20);
  std::shared_ptr<AnnotationRows> rows = pool->take();
  for (int i = 0; i < 300; ++i) rows->set_comment(rows->add(0, i), "x");
  const AnnotationRows* const where = rows.get();
  std::vector<GameRow> games(1);
  AnnotationParts notes;
  notes.add(AnnotationSlice{std::move(rows), 0, 300});
  ASSERT_TRUE(store.store(games, std::move(notes)).is_ok());
  EXPECT_TRUE(store.take_spare_rows().empty());
  const std::shared_ptr<AnnotationRows> again = pool->take();
  EXPECT_EQ(again.get(), where);
  EXPECT_TRUE(again->empty());
  EXPECT_GE(again->capacity(), 300u);
  ASSERT_TRUE(store.finish().is_ok());  // the games' open transaction would not see them
  EXPECT_EQ(test::query_one(db->connection(), "SELECT count(*) FROM annotations"), "300");
}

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
      // The first batch as one list; the second as parts of two stores taken in turn
      // (700 rows of one, 800 of the other, ...), as blocks of games come.
      std::shared_ptr<AnnotationRows> stores[2] = {std::make_shared<AnnotationRows>(),
                                                   std::make_shared<AnnotationRows>()};
      AnnotationParts notes;
      const uint8_t nag = 1;
      for (size_t i = 0; i < n; ++i) {
        const int turn = batch == 0 ? 0 : static_cast<int>((i / 700 + i / 1500) % 2);
        AnnotationRows& to = *stores[turn];
        const size_t row = to.add(batch + 1, static_cast<int32_t>(i));
        if (i % 3 == 0) {
          char text[32];
          std::snprintf(text, sizeof text, "[%%clk 0:00:%02zu]", i % 60);
          to.set_comment(row, text);
        }
        if (i % 3 == 1) to.set_nags(row, std::span<const uint8_t>(&nag, 1));
        if (i % 3 == 2) to.set_starting_comment(row, "s");
        notes.add(AnnotationSlice{stores[turn], row, row + 1});
      }
      EXPECT_EQ(notes.parts().size(), batch == 0 ? 1u : 8u);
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
