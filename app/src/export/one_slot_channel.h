// A channel with room for one value between one sending and one receiving thread. Either
// end may close: the receiver then drains what is left and sees the end; a sender whose
// receiver has gone gets its value refused.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tavrik {

template <typename T>
class OneSlotChannel {
 public:
  class Sender;
  class Receiver;
  static std::pair<Sender, Receiver> make() {
    auto state = std::make_shared<State>();
    return {Sender(state), Receiver(state)};
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<T> slot;
    bool sender_open = true;
    bool receiver_open = true;
  };

 public:
  class Sender {
   public:
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
      close();
      state_ = std::move(other.state_);
      return *this;
    }
    ~Sender() { close(); }

    // Waits while the slot is full. Returns false (the value is dropped) when the receiver
    // has closed.
    bool send(T value) {
      std::unique_lock lock(state_->mutex);
      state_->changed.wait(lock, [&] { return !state_->slot || !state_->receiver_open; });
      if (!state_->receiver_open) return false;
      state_->slot.emplace(std::move(value));
      state_->changed.notify_all();
      return true;
    }
    void close() {
      if (!state_) return;
      {
        std::lock_guard lock(state_->mutex);
        state_->sender_open = false;
      }
      state_->changed.notify_all();
      state_.reset();
    }

   private:
    friend class OneSlotChannel;
    explicit Sender(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
  };

  class Receiver {
   public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
      close();
      state_ = std::move(other.state_);
      return *this;
    }
    ~Receiver() { close(); }

    // The next value; nothing once the sender has closed and the slot is empty.
    std::optional<T> receive() {
      std::unique_lock lock(state_->mutex);
      state_->changed.wait(lock, [&] { return state_->slot || !state_->sender_open; });
      if (!state_->slot) return std::nullopt;
      std::optional<T> value = std::move(state_->slot);
      state_->slot.reset();
      state_->changed.notify_all();
      return value;
    }
    void close() {
      if (!state_) return;
      std::optional<T> dropped;
      {
        std::lock_guard lock(state_->mutex);
        state_->receiver_open = false;
        dropped = std::move(state_->slot);
        state_->slot.reset();
      }
      state_->changed.notify_all();
      state_.reset();
    }

   private:
    friend class OneSlotChannel;
    explicit Receiver(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
  };
};

}  // namespace tavrik
