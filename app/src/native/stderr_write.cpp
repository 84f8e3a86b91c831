/*
 * Writes text to stderr and flushes it, either returning success or calling fail with 101.
 */
#include "native/stderr_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "process_exit.h"

namespace tavrik {

bool write_stderr(std::string_view text) {
  if (text.empty()) return true;
  const size_t written = std::fwrite(text.data(), 1, text.size(), stderr);
  return written == text.size() && std::fflush(stderr) == 0;
}

void write_stderr_or_fail(std::string_view text) {
  // Cleared so that an older error is not reported; a failure that sets none becomes EIO.
  errno = 0;
  if (write_stderr(text)) return;
  const int error = errno != 0 ? errno : EIO;
  fail(101, std::string("failed printing to stderr: ") + std::strerror(error));
}

}  // namespace tavrik
