// The bounded channel every thread of the program hands values through: multi-producer,
// multi-consumer, with counted ends.
//
// Each Sender/Receiver copy counts as one end. It closes in both directions: a send fails
// once no receiver is left (also while it waits for room), and a receive yields nothing once
// no sender is left and the queue is empty, so a thread never stays blocked on a channel
// whose other side is gone. What is queued when the last receiver closes is dropped then.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace tavrik {

namespace channel_detail {

// The queue is a ring whose room is taken when the channel is made: no send, receive or
// close allocates, so a thread can still report its own failure when memory has run out,
// and closing an end from a destructor cannot throw.
template <typename T>
struct State {
  explicit State(size_t cap) : capacity(cap == 0 ? 1 : cap), slots(capacity) {}
  std::mutex mutex;
  std::condition_variable not_empty;
  std::condition_variable not_full;
  size_t capacity;
  std::vector<std::optional<T>> slots;  // `count` values from `head` on, wrapping around
  size_t head = 0;
  size_t count = 0;
  size_t senders = 0;
  size_t receivers = 0;

  void push(T&& value) {
    slots[(head + count) % capacity].emplace(std::move(value));
    ++count;
  }
  T pop() {
    std::optional<T>& slot = slots[head];
    T value = std::move(*slot);
    slot.reset();
    head = (head + 1) % capacity;
    --count;
    return value;
  }
  // Every queued value, moved into `out` (of `capacity` empty slots).
  void take_all(std::vector<std::optional<T>>& out) {
    for (size_t i = 0; count > 0; ++i) out[i].emplace(pop());
    head = 0;
  }
};

// What a Sender and a Receiver share: the state and the count of open ends of their kind.
template <typename T, bool kSending>
class End {
 public:
  End() = default;
  explicit End(std::shared_ptr<State<T>> s) : state_(std::move(s)) { attach(); }
  End(const End& o) : state_(o.state_) { attach(); }
  End(End&& o) noexcept : state_(std::move(o.state_)) {}
  End& operator=(End o) noexcept {
    std::swap(state_, o.state_);
    return *this;
  }
  ~End() { close(); }

  // Lets go of this end. Once the last sender has closed, receivers see the end when nothing
  // is queued; once the last receiver has closed, waiting and later sends fail and what is
  // queued is dropped. Later calls on a closed end do nothing or fail.
  void close() {
    if (!state_) return;
    bool last;
    // What nobody will take, freed outside the lock; no receiver is left to need the room.
    std::vector<std::optional<T>> dropped;
    {
      std::lock_guard lock(state_->mutex);
      last = --count() == 0;
      if (last && !kSending) {
        dropped.swap(state_->slots);
        state_->head = state_->count = 0;
      }
    }
    if (last) (kSending ? state_->not_empty : state_->not_full).notify_all();
    state_.reset();
  }

 protected:
  std::shared_ptr<State<T>> state_;

 private:
  size_t& count() { return kSending ? state_->senders : state_->receivers; }
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++count();
  }
};

}  // namespace channel_detail

template <typename T>
class Sender : public channel_detail::End<T, true> {
 public:
  using channel_detail::End<T, true>::End;

  // Waits while the channel is full. False (value dropped) when every receiver is gone.
  bool send(T value) {
    auto& state = this->state_;
    if (!state) return false;
    std::unique_lock lock(state->mutex);
    state->not_full.wait(lock,
                         [&] { return state->receivers == 0 || state->count < state->capacity; });
    if (state->receivers == 0) return false;
    state->push(std::move(value));
    lock.unlock();
    state->not_empty.notify_one();
    return true;
  }

  // Takes back every value still queued: no receiver will see them.
  void drop_queued() {
    auto& state = this->state_;
    if (!state) return;
    std::vector<std::optional<T>> dropped(state->capacity);  // freed outside the lock
    {
      std::lock_guard lock(state->mutex);
      state->take_all(dropped);
    }
    state->not_full.notify_all();
  }
};

template <typename T>
class Receiver : public channel_detail::End<T, false> {
 public:
  using channel_detail::End<T, false>::End;

  // Waits while the channel is empty. Nothing once it is empty and every sender is gone.
  std::optional<T> receive() {
    auto& state = this->state_;
    if (!state) return std::nullopt;
    std::unique_lock lock(state->mutex);
    state->not_empty.wait(lock, [&] { return state->count > 0 || state->senders == 0; });
    if (state->count == 0) return std::nullopt;
    T value = state->pop();
    lock.unlock();
    state->not_full.notify_one();
    return value;
  }
};

// A channel with room for `capacity` values (at least 1) and its first two ends.
template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel(size_t capacity) {
  auto state = std::make_shared<channel_detail::State<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace tavrik
