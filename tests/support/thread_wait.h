// Waiting, without sleeping, until another thread of this process is blocked (asleep in the
// kernel, as on a condition variable) or has got past the point the test watches.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>

namespace tavrik::test {

// The calling thread's id, as /proc names it.
pid_t this_thread_id();

// Returns once thread `tid` (announced through `tid`, 0 until then) is asleep in the kernel,
// or once `past()` holds; true in the first case.
bool wait_until_blocked(const std::atomic<pid_t>& tid, const std::function<bool()>& past);

}  // namespace tavrik::test
