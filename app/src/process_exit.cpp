#include "process_exit.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "archive/temp_folder.h"

namespace tavrik {

namespace {

std::mutex& folder_mutex() {
  static std::mutex m;
  return m;
}

std::string& folder_at_exit() {
  static std::string path;
  return path;
}

// A copy for a signal handler, which can take no mutex: read only while `signal_folder_set`.
char signal_folder[PATH_MAX];
std::atomic<bool> signal_folder_set{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void remove_folder_at_exit(std::string path) {
  std::lock_guard lock(folder_mutex());
  signal_folder_set.store(false);
  if (!path.empty() && path.size() < sizeof signal_folder) {
    std::memcpy(signal_folder, path.c_str(), path.size() + 1);
    signal_folder_set.store(true);
  }
  folder_at_exit() = std::move(path);
}

void exit_process(int status) {
  {
    std::lock_guard lock(folder_mutex());
    if (!folder_at_exit().empty()) archive::remove_temp_folder(folder_at_exit());
  }
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

void exit_process_from_signal(int status, const char* message) noexcept {
  if (signal_folder_set.load()) archive::remove_temp_folder(signal_folder);
  const size_t length = std::strlen(message);
  if (::write(STDERR_FILENO, message, length) == static_cast<ssize_t>(length)) {
    (void)::write(STDERR_FILENO, "\n", 1);
  }
  _exit(status);
}

void fail(int status, std::string_view message) {
  std::fflush(stdout);
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  exit_process(status);
}

void exit_on_failure(const Status& status) {
  if (status.is_ok()) return;
  if (status.message().empty()) exit_process(status.exit_status());
  fail(status.exit_status(), status.message());
}

}  // namespace tavrik
