// The threads of a parallel make-book pass: one reader filling a channel and `workers`
// threads draining it. A thread that cannot start, or whose body threw, ends the run as an
// internal failure ("failed to spawn thread", "reader thread panicked", "worker thread
// panicked"); the reader is joined first, then the workers in start order.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/checked_worker.h"
#include "process_exit.h"

namespace tavrik {

// Reserves room for `count` per-thread slots before anything runs: a count too large for
// them cannot be started either.
template <typename Slots>
void reserve_thread_slots(Slots& slots, size_t count) {
  try {
    slots.resize(count);
  } catch (const std::length_error&) {
    fail(101, "failed to spawn thread");
  } catch (const std::bad_alloc&) {
    fail(101, "failed to spawn thread");
  }
}

// Runs `read` (which owns the sending ends) and work(i, receiver) for i < workers, each
// with its own receiving end; a worker's end closes when its body ends, so one that stops
// early cannot keep the reader waiting on a full channel. Returns once every thread ended.
template <typename T, typename Read, typename Work>
void run_reader_and_workers(size_t workers, Read&& read, Receiver<T> rx, Work&& work) {
  std::vector<CheckedWorker> threads;
  try {
    threads.reserve(workers);
  } catch (const std::exception&) {
    fail(101, "failed to spawn thread");
  }
  Result<CheckedWorker> reader = CheckedWorker::start(std::forward<Read>(read));
  if (!reader) fail(101, "failed to spawn thread");
  for (size_t i = 0; i < workers; ++i) {
    Result<CheckedWorker> worker = CheckedWorker::start([&work, i, mine = rx]() mutable {
      work(i, mine);
      mine.close();
    });
    if (!worker) fail(101, "failed to spawn thread");
    threads.push_back(std::move(*worker));
  }
  rx.close();

  if (Status s = reader->join("reader thread panicked"); !s) fail(s.exit_status(), s.message());
  for (CheckedWorker& worker : threads) {
    if (Status s = worker.join("worker thread panicked"); !s) fail(s.exit_status(), s.message());
  }
}

}  // namespace tavrik
