// The bounded channel (room for two messages) that carries batches from a reader to the
// writer thread, with an end marker. It closes in both directions: a send fails at once
// when the receiving end is gone (the writer stopped), also while the sender is waiting for
// room; a receive reports the close when every sending end is gone.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "native/game_batch.h"

namespace tavrik {

namespace batch_queue_detail {
struct State;
}

class BatchSender;
class BatchReceiver;

// Creates the queue and its two ends.
std::pair<BatchSender, BatchReceiver> make_batch_queue();

class BatchSender {
 public:
  BatchSender() = default;
  BatchSender(BatchSender&&) noexcept = default;
  BatchSender& operator=(BatchSender&& other) noexcept;
  BatchSender(const BatchSender&) = delete;
  BatchSender& operator=(const BatchSender&) = delete;
  ~BatchSender();

  // Waits while two messages are queued. false when the receiving end is gone (the batch is
  // dropped then).
  bool send(GameBatch batch);
  // The end marker; same waiting and failure as send.
  bool send_end();
  // Takes back the messages still waiting: the receiver never sees them.
  void drop_waiting();
  // Lets go of this end (the receiver sees the close once no message is left).
  void release();

 private:
  friend std::pair<BatchSender, BatchReceiver> make_batch_queue();
  bool push(std::optional<GameBatch> message);
  std::shared_ptr<batch_queue_detail::State> state_;
};

class BatchReceiver {
 public:
  // What a receive yields.
  enum class Kind { kBatch, kEnd, kClosed };
  struct Message {
    Kind kind;
    GameBatch batch;  // for kBatch
  };

  BatchReceiver() = default;
  BatchReceiver(BatchReceiver&&) noexcept = default;
  BatchReceiver& operator=(BatchReceiver&& other) noexcept;
  BatchReceiver(const BatchReceiver&) = delete;
  BatchReceiver& operator=(const BatchReceiver&) = delete;
  ~BatchReceiver();

  // Waits without a time limit for the next message; kClosed when every sending end is gone
  // and nothing is queued.
  Message receive();
  // Lets go of this end: waiting and later sends fail.
  void release();

 private:
  friend std::pair<BatchSender, BatchReceiver> make_batch_queue();
  std::shared_ptr<batch_queue_detail::State> state_;
};

}  // namespace tavrik
