// The channel's counted ends and the checked worker's report of a body that threw.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/channel.h"
#include "base/checked_worker.h"
#include "support/exhausted_memory.h"
#include "support/run_binary.h"
#include "support/sanitizer_build.h"

namespace tavrik {
namespace {

TEST(Channel, TheEndComesWithTheLastSenderAndKeepsOrder) {
  auto [tx, rx] = make_channel<int>(4);
  // Copying a sender opens another counted end. The capacity of 4 exceeds the three values sent,
  // so nothing blocks in this single thread.
  Sender<int> second = tx;
  ASSERT_TRUE(tx.send(1));
  ASSERT_TRUE(second.send(2));
  tx.close();
  ASSERT_TRUE(second.send(3));  // one sending end is still open
  second.close();
  EXPECT_EQ(rx.receive(), 1);
  EXPECT_EQ(rx.receive(), 2);
  EXPECT_EQ(rx.receive(), 3);
  // The end is reported only after the queued values have been drained.
  EXPECT_EQ(rx.receive(), std::nullopt);
  EXPECT_FALSE(tx.send(4));  // a closed end sends nothing
}

TEST(Channel, SendsFailOnceTheLastReceiverIsGone) {
  auto [tx, rx] = make_channel<std::string>(1);
  Receiver<std::string> other = rx;
  ASSERT_TRUE(tx.send("a"));
  rx.close();
  // The value was queued before the first receiver closed; the remaining copy still gets it.
  EXPECT_EQ(other.receive(), "a");
  other.close();
  EXPECT_FALSE(tx.send("b"));
}

TEST(Channel, AFullChannelHandsOverAcrossThreads) {
  auto [tx, rx] = make_channel<int>(1);
  // The sender is moved, not copied: an end left in this thread would keep the channel open and
  // the receive loop below would never finish. It goes away together with the worker's body.
  Result<CheckedWorker> producer = CheckedWorker::start([tx = std::move(tx)]() mutable {
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(tx.send(i));
  });
  ASSERT_TRUE(producer);
  int expected = 0;
  while (auto v = rx.receive()) EXPECT_EQ(*v, expected++);
  EXPECT_EQ(expected, 1000);
  // Join only after draining. With room for one value the producer blocks on a full channel, and
  // joining first would deadlock.
  EXPECT_TRUE(producer->join("producer thread panicked"));
}

// With no memory left a channel still hands values over and its ends still close: a
// thread that ran out of memory reports through one and closes its ends as it ends, the
// last receiver dropping what is queued.
TEST(Channel, HandsOverAndClosesWithNoMemoryLeft) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "ulimit -v leaves AddressSanitizer no room";
  const test::RunResult r = test::run_in_child([] {
    auto [tx, rx] = make_channel<std::string>(3);
    std::optional<Sender<std::string>> other_tx = tx;
    std::optional<Receiver<std::string>> other_rx = rx;
    const std::string long_text(1000, 'x');
    std::vector<std::string> values(300, long_text);  // made while there is room
    const test::ExhaustedMemory none;
    if (!none.ok()) return 2;
    // Many times round the ring, then one left queued.
    for (size_t i = 0; i + 1 < values.size(); ++i) {
      if (!tx.send(std::move(values[i]))) return 3;
      std::optional<std::string> got = rx.receive();
      if (!got || *got != long_text) return 4;
      values[i] = std::move(*got);
    }
    if (!other_tx->send(std::move(values.back()))) return 5;
    other_tx.reset();
    tx.close();
    other_rx.reset();
    rx.close();  // the last receiver: the queued value is dropped
    return 0;
  });
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(CheckedWorker, ABodyThatThrowsIsReportedInTheCallersWords) {
  Result<CheckedWorker> worker = CheckedWorker::start([] { throw std::runtime_error("boom"); });
  ASSERT_TRUE(worker);
  const Status joined = worker->join("reader thread panicked");
  EXPECT_EQ(joined.code(), StatusCode::internal_error);
  // The exception's own text, "boom", is dropped in favour of the message given to join.
  EXPECT_EQ(joined.message(), "reader thread panicked");
}

TEST(CheckedWorker, AThrownBodyClosesItsEndsAFinishedOneIsOk) {
  auto [tx, rx] = make_channel<int>(2);
  Result<CheckedWorker> worker = CheckedWorker::start([tx = std::move(tx)]() mutable {
    tx.send(7);
    throw std::runtime_error("after the send");
  });
  ASSERT_TRUE(worker);
  // A value sent before the throw is still delivered.
  EXPECT_EQ(rx.receive(), 7);
  EXPECT_EQ(rx.receive(), std::nullopt);  // the thrown body's sending end is gone
  EXPECT_FALSE(worker->join("worker thread panicked"));

  Result<CheckedWorker> fine = CheckedWorker::start([] {});
  ASSERT_TRUE(fine);
  EXPECT_TRUE(fine->join("worker thread panicked"));
}

}  // namespace
}  // namespace tavrik
