// The threads of a parallel make-book pass: one reader filling a channel and `workers`
// threads draining it. A thread that cannot start, or whose body threw, is an internal
// failure ("failed to spawn thread", "reader thread panicked", "worker thread panicked");
// every thread that started is joined first, the reader before the workers in start order.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/checked_worker.h"
#include "base/status.h"

namespace tavrik {

// Reserves room for `count` per-thread slots before anything runs: a count too large for
// them cannot be started either.
template <typename Slots>
[[nodiscard]] Status reserve_thread_slots(Slots& slots, size_t count) {
  try {
    slots.resize(count);
  } catch (const std::length_error&) {
    return Status::internal_error("failed to spawn thread");
  } catch (const std::bad_alloc&) {
    return Status::internal_error("failed to spawn thread");
  }
  return Status::ok();
}

// Runs `read` (which owns the sending ends) and work(i, receiver) for i < workers, each
// with its own receiving end; a worker's end closes when its body ends, so one that stops
// early cannot keep the reader waiting on a full channel. Returns once every thread that
// started has ended: ok, or the first failure in that order. When a worker cannot start,
// those that did still drain what the reader sends.
template <typename T, typename Read, typename Work>
[[nodiscard]] Status run_reader_and_workers(size_t workers, Read&& read, Receiver<T> rx, Work&& work) {
  std::vector<CheckedWorker> threads;
  try {
    threads.reserve(workers);
  } catch (const std::exception&) {
    return Status::internal_error("failed to spawn thread");
  }
  Result<CheckedWorker> reader = CheckedWorker::start(std::forward<Read>(read));
  if (!reader) return Status::internal_error("failed to spawn thread");
  Status status;
  for (size_t i = 0; i < workers; ++i) {
    Result<CheckedWorker> worker = CheckedWorker::start([&work, i, mine = rx]() mutable {
      work(i, mine);
      mine.close();
    });
    if (!worker) {
      status = Status::internal_error("failed to spawn thread");
      break;
    }
    threads.push_back(std::move(*worker));
  }
  rx.close();

  if (Status s = reader->join("reader thread panicked"); !s && status) status = std::move(s);
  for (CheckedWorker& worker : threads) {
    if (Status s = worker.join("worker thread panicked"); !s && status) status = std::move(s);
  }
  return status;
}

}  // namespace tavrik
