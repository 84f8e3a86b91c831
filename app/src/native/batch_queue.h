// The bounded channel (room for two messages) that carries batches from a reader to the
// writer thread, with an end marker. It closes in both directions: a send fails at once
// when the receiving end is gone (the writer stopped), also while the sender is waiting for
// room; a receive reports the close when every sending end is gone.
#pragma once

#include <optional>
#include <utility>

#include "base/channel.h"
#include "native/game_batch.h"

namespace tavrik {

class BatchSender;
class BatchReceiver;

// Creates the queue and its two ends.
std::pair<BatchSender, BatchReceiver> make_batch_queue();

// nullopt is the end marker.
using BatchMessage = std::optional<GameBatch>;

class BatchSender {
 public:
  BatchSender() = default;
  BatchSender(BatchSender&&) noexcept = default;
  BatchSender& operator=(BatchSender&& other) noexcept = default;
  BatchSender(const BatchSender&) = delete;
  BatchSender& operator=(const BatchSender&) = delete;

  // Waits while two messages are queued. false when the receiving end is gone (the batch is
  // dropped then).
  bool send(GameBatch batch) { return end_.send(std::move(batch)); }
  // The end marker; same waiting and failure as send.
  bool send_end() { return end_.send(std::nullopt); }
  // Takes back the messages still waiting: the receiver never sees them.
  void drop_waiting() { end_.drop_queued(); }
  // Lets go of this end (the receiver sees the close once no message is left).
  void release() { end_.close(); }

 private:
  friend std::pair<BatchSender, BatchReceiver> make_batch_queue();
  Sender<BatchMessage> end_;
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
  BatchReceiver& operator=(BatchReceiver&& other) noexcept = default;
  BatchReceiver(const BatchReceiver&) = delete;
  BatchReceiver& operator=(const BatchReceiver&) = delete;

  // Waits without a time limit for the next message; kClosed when every sending end is gone
  // and nothing is queued.
  Message receive() {
    std::optional<BatchMessage> message = end_.receive();
    if (!message) return {Kind::kClosed, {}};
    if (!*message) return {Kind::kEnd, {}};
    return {Kind::kBatch, std::move(**message)};
  }
  // Lets go of this end: waiting and later sends fail.
  void release() { end_.close(); }

 private:
  friend std::pair<BatchSender, BatchReceiver> make_batch_queue();
  Receiver<BatchMessage> end_;
};

inline std::pair<BatchSender, BatchReceiver> make_batch_queue() {
  auto [sender, receiver] = make_channel<BatchMessage>(2);
  BatchSender s;
  BatchReceiver r;
  s.end_ = std::move(sender);
  r.end_ = std::move(receiver);
  return {std::move(s), std::move(r)};
}

}  // namespace tavrik
