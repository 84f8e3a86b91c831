/*
 * Passes batches between two threads through a shared State, whose mutex guards the queue and the
 * two alive flags. push waits for room, receive waits for a message, and both also wake when the
 * opposite end lets go. Each change is made under the lock and then announced on the one condition
 * variable.
 */
#include "native/batch_queue.h"

namespace tavrik {

namespace batch_queue_detail {

struct State {
  static constexpr size_t kCapacity = 2;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::optional<GameBatch>> messages;  // nullopt is the end marker
  bool sender_alive = true;
  bool receiver_alive = true;
};

}  // namespace batch_queue_detail

using batch_queue_detail::State;

std::pair<BatchSender, BatchReceiver> make_batch_queue() {
  auto state = std::make_shared<State>();
  BatchSender sender;
  BatchReceiver receiver;
  sender.state_ = state;
  receiver.state_ = std::move(state);
  return {std::move(sender), std::move(receiver)};
}

BatchSender& BatchSender::operator=(BatchSender&& other) noexcept {
  if (this != &other) {
    // The old queue is let go first; otherwise its receiver could wait forever for a sender that
    // no longer exists.
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

BatchSender::~BatchSender() { release(); }

void BatchSender::release() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->sender_alive = false;
  }
  state_->changed.notify_all();
  state_.reset();
}

bool BatchSender::push(std::optional<GameBatch> message) {
  if (!state_) return false;
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] {
    return !state_->receiver_alive || state_->messages.size() < State::kCapacity;
  });
  // Checked before queuing because the wait also ends when the receiver leaves; the message is
  // then destroyed with this call.
  if (!state_->receiver_alive) return false;
  state_->messages.push_back(std::move(message));
  lock.unlock();
  state_->changed.notify_all();
  return true;
}

bool BatchSender::send(GameBatch batch) { return push(std::move(batch)); }

bool BatchSender::send_end() { return push(std::nullopt); }

void BatchSender::drop_waiting() {
  if (!state_) return;
  std::deque<std::optional<GameBatch>> dropped;
  {
    std::lock_guard lock(state_->mutex);
    dropped.swap(state_->messages);  // freed outside the lock
  }
  state_->changed.notify_all();
}

BatchReceiver& BatchReceiver::operator=(BatchReceiver&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

BatchReceiver::~BatchReceiver() { release(); }

void BatchReceiver::release() {
  if (!state_) return;
  std::deque<std::optional<GameBatch>> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->receiver_alive = false;
    dropped.swap(state_->messages);  // freed outside the lock
  }
  state_->changed.notify_all();
  state_.reset();
}

BatchReceiver::Message BatchReceiver::receive() {
  if (!state_) return {Kind::kClosed, {}};
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] { return !state_->messages.empty() || !state_->sender_alive; });
  // Messages queued before the sender left are still handed out: with one batch waiting, the first
  // receive returns it and the next returns kClosed.
  if (state_->messages.empty()) return {Kind::kClosed, {}};
  std::optional<GameBatch> message = std::move(state_->messages.front());
  state_->messages.pop_front();
  lock.unlock();
  state_->changed.notify_all();
  // The end marker does not close the queue; a further receive waits again until the sender lets
  // go or queues more.
  if (!message) return {Kind::kEnd, {}};
  return {Kind::kBatch, std::move(*message)};
}

}  // namespace tavrik
