// The bounded batch queue: order, capacity two, and the close in both directions.
#include "native/batch_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/thread_wait.h"

namespace tavrik {
namespace {

// The single row's id marks the batch, so a test can tell which one it received.
GameBatch batch_with(int32_t id) {
  GameBatch batch;
  batch.game_rows.emplace_back().game_id = id;
  return batch;
}

TEST(BatchQueue, KeepsOrderAndEndsWithTheMarkerOrTheClose) {
  auto [sender, receiver] = make_batch_queue();
  ASSERT_TRUE(sender.send(batch_with(1)));
  ASSERT_TRUE(sender.send(batch_with(2)));
  auto first = receiver.receive();
  ASSERT_EQ(first.kind, BatchReceiver::Kind::kBatch);
  EXPECT_EQ(first.batch.game_rows[0].game_id, 1);
  // The marker goes in after the first receive has made room. Everything here runs on one thread,
  // so a send that had to wait would never return.
  ASSERT_TRUE(sender.send_end());
  EXPECT_EQ(receiver.receive().batch.game_rows[0].game_id, 2);
  EXPECT_EQ(receiver.receive().kind, BatchReceiver::Kind::kEnd);
  sender.release();
  // The close is lasting: a second receive reports it again instead of waiting.
  EXPECT_EQ(receiver.receive().kind, BatchReceiver::Kind::kClosed);
  EXPECT_EQ(receiver.receive().kind, BatchReceiver::Kind::kClosed);
}

TEST(BatchQueue, WaitingBatchesCanBeTakenBack) {
  auto [sender, receiver] = make_batch_queue();
  ASSERT_TRUE(sender.send(batch_with(1)));
  EXPECT_EQ(receiver.receive().batch.game_rows[0].game_id, 1);
  ASSERT_TRUE(sender.send(batch_with(2)));
  ASSERT_TRUE(sender.send(batch_with(3)));
  // Drops batches 2 and 3, which fill the queue, so the marker finds room and is the next thing
  // received. Batch 1 had already left the queue and is unaffected.
  sender.drop_waiting();
  ASSERT_TRUE(sender.send_end());
  EXPECT_EQ(receiver.receive().kind, BatchReceiver::Kind::kEnd);
}

TEST(BatchQueue, AThirdSendWaitsForRoom) {
  auto [sender, receiver] = make_batch_queue();
  ASSERT_TRUE(sender.send(batch_with(1)));
  ASSERT_TRUE(sender.send(batch_with(2)));
  std::atomic<bool> sent{false};
  std::atomic<pid_t> tid{0};
  // The binding is captured under its own name because C++17 doesn't let a lambda capture a
  // structured binding through a plain [&].
  std::thread reader([&, &sender = sender] {
    tid = test::this_thread_id();
    EXPECT_TRUE(sender.send(batch_with(3)));
    sent = true;
  });
  // Checking the flag without this wait could pass merely because the thread had not yet reached
  // its send.
  test::wait_until_blocked(tid, [&] { return sent.load(); });
  EXPECT_FALSE(sent.load());
  // Taking batch 1 frees the place the waiting send needs, so it has to come before the join,
  // which would otherwise hang.
  EXPECT_EQ(receiver.receive().batch.game_rows[0].game_id, 1);
  reader.join();
  EXPECT_TRUE(sent.load());
  EXPECT_EQ(receiver.receive().batch.game_rows[0].game_id, 2);
  EXPECT_EQ(receiver.receive().batch.game_rows[0].game_id, 3);
}

TEST(BatchQueue, ASendToAGoneReceiverFailsAlsoWhileWaiting) {
  auto [sender, receiver] = make_batch_queue();
  ASSERT_TRUE(sender.send(batch_with(1)));
  ASSERT_TRUE(sender.send(batch_with(2)));
  // -1 means the send has not returned, 0 that it was refused and 1 that it was accepted.
  std::atomic<int> result{-1};
  std::atomic<pid_t> tid{0};
  std::thread reader([&, &sender = sender] {
    tid = test::this_thread_id();
    result = sender.send(batch_with(3)) ? 1 : 0;
  });
  EXPECT_TRUE(test::wait_until_blocked(tid, [&] { return result.load() != -1; }));
  receiver.release();  // the writer stops while the reader waits for room
  reader.join();
  EXPECT_EQ(result.load(), 0);
  // With the receiver gone, later sends fail too, the end marker included, rather than wait for
  // room.
  EXPECT_FALSE(sender.send(batch_with(4)));
  EXPECT_FALSE(sender.send_end());
}

TEST(BatchQueue, AReceiverWaitingOnAGoneSenderSeesTheClose) {
  auto [sender, receiver] = make_batch_queue();
  std::atomic<pid_t> tid{0};
  std::atomic<bool> received{false};
  std::thread writer([&, &receiver = receiver] {
    tid = test::this_thread_id();
    EXPECT_EQ(receiver.receive().kind, BatchReceiver::Kind::kClosed);
    received = true;
  });
  EXPECT_TRUE(test::wait_until_blocked(tid, [&] { return received.load(); }));
  // Released after the other thread is seen blocked, so this covers waking a waiting receive. No
  // marker was sent, hence kClosed and not kEnd.
  sender.release();
  writer.join();
}

}  // namespace
}  // namespace tavrik
