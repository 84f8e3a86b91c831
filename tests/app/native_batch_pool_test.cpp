// Batches handed back for reuse: the pool empties them and keeps their room, and the writer
// loop gives back every batch it is done with.
#include "native/batch_pool.h"

#include <gtest/gtest.h>

#include "native/writer_thread.h"

namespace tavrik {
namespace {

// Games get ids 1 to `games`, while the notes all pass 1 to add(), so either count can be zero or
// exceed the other.
GameBatch batch_with(int32_t games, int32_t notes) {
  GameBatch batch;
  for (int32_t i = 0; i < games; ++i) batch.game_rows.emplace_back().game_id = i + 1;
  AnnotationRows rows;
  for (int32_t i = 0; i < notes; ++i) rows.set_comment(rows.add(1, i), "a comment that is not short");
  batch.annotation_rows.add(std::move(rows));
  return batch;
}

TEST(BatchPool, GivesBackEmptiedBatchesWithTheirRoomAndKeepsAtMostTwo) {
  BatchPool pool;
  EXPECT_FALSE(pool.take());
  // One more batch than the pool keeps: the third finds two already held, so only two come out
  // below.
  for (int i = 0; i < 3; ++i) pool.give(batch_with(100, 500));
  for (int i = 0; i < 2; ++i) {
    std::optional<GameBatch> batch = pool.take();
    ASSERT_TRUE(batch);
    EXPECT_TRUE(batch->game_rows.empty());
    EXPECT_TRUE(batch->annotation_rows.empty());
    // A fresh batch would also be empty; only the capacity shows that the storage for the 100 rows
    // was kept.
    EXPECT_GE(batch->game_rows.capacity(), 100u);
  }
  EXPECT_FALSE(pool.take());
}

TEST(BatchPool, TheWriterLoopReturnsTheBatchesItDiscards) {
  auto [sender, receiver] = make_batch_queue();
  // run_writer runs on this same thread, so the batch and the end must both be queued before it
  // starts.
  ASSERT_TRUE(sender.send(batch_with(10, 40)));
  ASSERT_TRUE(sender.send_end());
  BatchPool pool;
  // With nullopt there is no database to write to, yet the batch must still reach the pool.
  WriterResult result = run_writer(std::move(receiver), std::nullopt, &pool);
  EXPECT_TRUE(result.is_ok()) << result.status().message();
  std::optional<GameBatch> batch = pool.take();
  ASSERT_TRUE(batch);
  EXPECT_TRUE(batch->game_rows.empty());
  EXPECT_TRUE(batch->annotation_rows.empty());
}

}  // namespace
}  // namespace tavrik
