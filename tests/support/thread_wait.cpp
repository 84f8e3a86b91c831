/*
 * Detects that a thread is blocked by polling its state letter in /proc, yielding between looks.
 */
#include "support/thread_wait.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "support/files.h"

namespace tavrik::test {

pid_t this_thread_id() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

namespace {

// The state letter of /proc/self/task/<tid>/stat ('R' running, 'S' asleep, ...).
char thread_state(pid_t tid) {
  const std::string stat = read_file("/proc/self/task/" + std::to_string(tid) + "/stat");
  // The thread name sits in parentheses and may itself contain ")", so the last one is sought; the
  // state follows after a space, as in "7 (a) b) S".
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

}  // namespace

bool wait_until_blocked(const std::atomic<pid_t>& tid, const std::function<bool()>& past) {
  for (;;) {
    // Checked first, so a thread already past the point is not reported as blocked there.
    if (past()) return false;
    const pid_t id = tid.load();
    if (id != 0 && thread_state(id) == 'S') return true;
    std::this_thread::yield();
  }
}

}  // namespace tavrik::test
