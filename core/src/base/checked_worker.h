// A thread no exception can leave: every thread of the program runs its body through one.
// Starting reports a thread the system refuses as a status; joining says whether the body
// ran to its end, in the words of the caller ("reader thread panicked").
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "base/status.h"

namespace tavrik {

class CheckedWorker {
 public:
  CheckedWorker() = default;
  CheckedWorker(CheckedWorker&&) noexcept = default;
  CheckedWorker& operator=(CheckedWorker&& other) noexcept {
    wait();
    thread_ = std::move(other.thread_);
    failed_ = std::move(other.failed_);
    return *this;
  }
  CheckedWorker(const CheckedWorker&) = delete;
  CheckedWorker& operator=(const CheckedWorker&) = delete;
  // A worker dropped without join is still waited for.
  ~CheckedWorker() { wait(); }

  // Runs `body` on a new thread; an exception from it is caught there and noted. The
  // system's text (internal_error) when no thread can be started.
  template <typename F>
  static Result<CheckedWorker> start(F&& body) {
    CheckedWorker worker;
    try {
      worker.failed_ = std::make_unique<bool>(false);
      worker.thread_ = std::thread([failed = worker.failed_.get(), run = std::forward<F>(body)]() mutable noexcept {
        try {
          run();
        } catch (...) {
          *failed = true;
        }
      });
    } catch (const std::exception& e) {
      return Status::internal_error(e.what());
    }
    return worker;
  }

  // Waits for the thread to end: ok when the body returned, an internal error with the
  // caller's text `panicked` when it threw.
  Status join(std::string panicked) {
    wait();
    if (failed_ && *failed_) return Status::internal_error(std::move(panicked));
    return Status::ok();
  }

 private:
  void wait() {
    if (thread_.joinable()) thread_.join();
  }

  std::thread thread_;
  std::unique_ptr<bool> failed_;  // written by the thread, read once it is joined
};

}  // namespace tavrik
