/*
 * Ends the process by two routes that meet only in _exit. The ordinary one runs from
 * exit_on_failure, through fail when there is a message, to exit_process, which flushes stdio. The
 * signal route writes straight to the descriptor. It learns which folder to remove from a static
 * buffer and flag, which the guard object sets and clears.
 */
#include "process_exit.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "archive/temp_folder.h"

namespace tavrik {

namespace {

// A copy a signal handler can read without a lock: only while `signal_folder_set`.
char signal_folder[PATH_MAX];
std::atomic<bool> signal_folder_set{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

FolderRemovedOnSignalExit::FolderRemovedOnSignalExit(const std::string& path) {
  // The flag drops before the buffer changes and rises after the copy, so a signal in between
  // never reads a half-written path.
  signal_folder_set.store(false);
  // A path of PATH_MAX bytes or more leaves no room for the final zero and is not named at all.
  if (!path.empty() && path.size() < sizeof signal_folder) {
    std::memcpy(signal_folder, path.c_str(), path.size() + 1);
    signal_folder_set.store(true);
  }
}

FolderRemovedOnSignalExit::~FolderRemovedOnSignalExit() { signal_folder_set.store(false); }

void exit_process(int status) {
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
  // Earlier output goes out first, so the message follows it on a shared terminal.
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
