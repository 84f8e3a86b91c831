// BatchStore hands back the emptied annotation list of the batch before the one in flight.
#include <gtest/gtest.h>

#include "columnar/batch_store.h"
#include "columnar/table_schema.h"
#include "columnar/test_duck_support.h"

namespace tavrik {
namespace {

TEST(BatchStoreSpare, GivesBackThePreviousAnnotationListEmptied) {
  testing_support::ScratchDir dir;
  std::string error;
  auto db = DuckDatabase::open(dir.str() + "/d.db", DuckAccess::kReadWrite, error);
  ASSERT_TRUE(db) << error;
  ASSERT_EQ(db->execute(games_table_statement()), std::nullopt);
  ASSERT_EQ(db->execute(annotations_table_statement()), std::nullopt);
  BatchStore store(*db);
  std::vector<GameRow> games(1);
  std::vector<AnnotationRow> notes(300);
  for (auto& a : notes) a.comment.emplace(1, 'x');
  ASSERT_EQ(store.store(games, std::move(notes)), std::nullopt);
  EXPECT_EQ(store.take_spare_rows().capacity(), 0u);  // nothing stored before
  games[0].game_id = 2;
  std::vector<AnnotationRow> more(5);
  ASSERT_EQ(store.store(games, std::move(more)), std::nullopt);
  std::vector<AnnotationRow> spare = store.take_spare_rows();
  EXPECT_TRUE(spare.empty());
  EXPECT_GE(spare.capacity(), 300u);
  ASSERT_EQ(store.finish(), std::nullopt);
  EXPECT_EQ(testing_support::query_one(db->connection(), "SELECT count(*) FROM annotations"), "300");
}

}  // namespace
}  // namespace tavrik
