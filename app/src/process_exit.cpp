/*
 * Every ending here leads to exit_process: fail prints first, and exit_on_failure chooses between
 * the two by whether there is a message.
 */
#include "process_exit.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <utility>

#include "archive/temp_folder.h"

namespace tavrik {

namespace {

// A function-local static is built on first use, so a very early call finds it ready.
std::mutex& folder_mutex() {
  static std::mutex m;
  return m;
}

std::string& folder_at_exit() {
  static std::string path;
  return path;
}

}  // namespace

void remove_folder_at_exit(std::string path) {
  std::lock_guard lock(folder_mutex());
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

void fail(int status, std::string_view message) {
  // Buffered standard output goes out first, so it comes before the message when both streams
  // share a terminal.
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
