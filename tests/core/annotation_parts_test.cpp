// AnnotationParts: the rows of several stores read as one list, and the pool that takes a
// block's store back once no batch holds it.
#include "game/annotation_parts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "support/exhausted_memory.h"
#include "support/run_binary.h"
#include "support/sanitizer_build.h"

namespace tavrik {
namespace {

std::shared_ptr<AnnotationRows> store_of(int32_t game, int rows) {
  auto store = std::make_shared<AnnotationRows>();
  for (int i = 0; i < rows; ++i) store->set_comment(store->add(game, i), std::to_string(game * 100 + i));
  return store;
}

// The comments of rows [first, end) of the whole, read range by range.
std::vector<std::string> comments(const AnnotationParts& parts, size_t first, size_t end) {
  std::vector<std::string> out;
  parts.for_each_range(first, end, [&](const AnnotationRows& rows, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) out.emplace_back(*rows[i].comment);
    return true;
  });
  return out;
}

TEST(AnnotationParts, RangesOfSeveralStoresReadAsOneListInOrder) {
  const auto a = store_of(1, 5);
  const auto b = store_of(2, 3);
  AnnotationParts parts;
  parts.add(AnnotationSlice{a, 1, 3});
  parts.add(AnnotationSlice{a, 3, 4});  // goes on where the last part ends: joins it
  parts.add(AnnotationSlice{b, 0, 0});  // empty: left out
  parts.add(AnnotationSlice{b, 0, 3});
  AnnotationRows whole;
  whole.set_comment(whole.add(3, 0), "300");
  parts.add(std::move(whole));
  ASSERT_EQ(parts.size(), 7u);
  EXPECT_EQ(parts.parts().size(), 3u);
  EXPECT_GT(parts.bytes(), 0u);
  EXPECT_EQ(comments(parts, 0, 7), (std::vector<std::string>{"101", "102", "103", "200", "201", "202", "300"}));
  // Ranges that begin and end inside parts, and empty ones.
  const std::vector<std::tuple<size_t, size_t, std::vector<std::string>>> cases = {
      {2, 5, {"103", "200", "201"}}, {4, 4, {}}, {6, 7, {"300"}}, {0, 1, {"101"}}, {5, 9, {"202", "300"}}};
  for (const auto& [first, end, want] : cases) EXPECT_EQ(comments(parts, first, end), want) << first << ".." << end;
  parts.clear();
  EXPECT_TRUE(parts.empty());
  EXPECT_EQ(parts.bytes(), 0u);
  EXPECT_EQ(a.use_count(), 1);  // the parts let go of the stores
}

TEST(AnnotationParts, AViewReadsAStoreItDoesNotOwn) {
  AnnotationRows rows = std::move(*store_of(4, 2));
  const AnnotationParts view = AnnotationParts::view_of(rows);
  EXPECT_EQ(comments(view, 0, 2), (std::vector<std::string>{"400", "401"}));
  EXPECT_EQ(view.parts()[0].rows.get(), &rows);
}

TEST(AnnotationStorePool, AStoreComesBackEmptiedOnceLetGoAndOnlyWithinTheRoomKept) {
  const auto pool = AnnotationStorePool::make(size_t{64} << 10);
  std::shared_ptr<AnnotationRows> small = pool->take();
  for (int i = 0; i < 100; ++i) small->set_comment(small->add(1, i), "a comment");
  const AnnotationRows* const where = small.get();
  AnnotationParts batch;
  batch.add(AnnotationSlice{small, 0, 100});
  small.reset();
  const std::shared_ptr<AnnotationRows> other = pool->take();
  EXPECT_NE(other.get(), where);  // a batch still holds it
  batch.clear();
  const std::shared_ptr<AnnotationRows> again = pool->take();
  EXPECT_EQ(again.get(), where);
  EXPECT_TRUE(again->empty());
  EXPECT_GE(again->capacity(), 100u);

  // Room beyond the pool's bound is freed, not kept.
  std::shared_ptr<AnnotationRows> large = pool->take();
  large->reserve(100000, 0);
  large.reset();
  const std::shared_ptr<AnnotationRows> next = pool->take();
  EXPECT_TRUE(next->empty());
  EXPECT_LT(next->room_bytes(), size_t{64} << 10);
}

// A store let go when there is no memory to keep it is freed: the release runs in a
// deleter, where an exception would end the process.
TEST(AnnotationStorePool, AStoreLetGoWithNoMemoryLeftIsFreed) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "ulimit -v leaves AddressSanitizer no room";
  const test::RunResult r = test::run_in_child([] {
    const auto pool = AnnotationStorePool::make(size_t{64} << 10);
    std::vector<std::shared_ptr<AnnotationRows>> stores = {pool->take(), pool->take(),
                                                           pool->take()};
    stores[0].reset();
    stores[1].reset();  // the spares' list is full now
    {
      const test::ExhaustedMemory none;
      if (!none.ok()) return 2;
      stores[2].reset();  // keeping it would take more room for the list
    }
    return 0;
  });
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace tavrik
