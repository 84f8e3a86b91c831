// A failure in either half of a split annotations batch is reported, not taken for success.
#include <gtest/gtest.h>

#include "columnar/batch_store.h"
#include "columnar/table_schema.h"
#include "support/duck_query.h"
#include "support/native_tables_db.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

TEST(BatchStoreSplit, AFailureInAnyPartIsReported) {
#ifndef NDEBUG
  GTEST_SKIP() << "the invalid UTF-8 that makes DuckDB fail is asserted against in this build";
#endif
  const size_t n = 3003;
  BatchStoreOptions options;
  options.annotation_connections = 3;
  options.least_part_rows = 1000;
  options.row_group_rows = 1001;
  for (const size_t bad : {size_t{0}, n / 2, n - 1}) {  // in the first, middle and last part
    test::TempDir dir;
    std::optional<DuckDatabase> db = test::native_tables_db(dir.file("d.db"));
    ASSERT_TRUE(db);
    Status failure;
    {
      BatchStore store(*db, options);
      std::vector<GameRow> games(1);
      games[0].game_id = 1;
      AnnotationRows notes;
      for (size_t i = 0; i < n; ++i) {
        // DuckDB refuses the bad text at the flush.
        notes.set_comment(notes.add(1, static_cast<int32_t>(i)), i == bad ? "\xff\xfe" : "ok");
      }
      failure = store.store(games, std::move(notes));
    }
    ASSERT_FALSE(failure.is_ok()) << "bad row " << bad;
    // The batch's game waits for its annotations, so it is not stored either.
    EXPECT_EQ(test::query_one(db->connection(), "SELECT count(*) FROM games"), "0");
    // The parts before the failing one are committed, none after it.
    EXPECT_EQ(test::query_one(db->connection(), "SELECT count(*) FROM annotations"),
              std::to_string(bad / 1001 * 1001));
  }
}

}  // namespace
}  // namespace tavrik
