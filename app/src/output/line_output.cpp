/*
 * Sends text to one standard stream, flushes it and reports failure as a status or a plain bool.
 * The four status-returning printers differ only in stream and line feed and meet in
 * write_checked, which builds its message from errno. The bool variant needs no message, so it
 * calls write_flushed directly.
 */
#include "output/line_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace tavrik {

namespace {

// Goes through the stdio stream so that earlier buffered output keeps its order.
bool write_flushed(std::FILE* stream, std::string_view text, bool newline) {
  bool ok = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  if (ok && newline) ok = std::fputc('\n', stream) != EOF;
  // fwrite may only fill the buffer, so a full disk can first show up in the flush.
  return ok && std::fflush(stream) == 0;
}

Status write_checked(std::FILE* stream, const char* name, std::string_view text, bool newline) {
  // Cleared so that a code left by an earlier call is not reported; still zero after a failure, it
  // yields "write failed".
  errno = 0;
  if (write_flushed(stream, text, newline)) return Status::ok();
  // Saved before clearerr and the string building, which may change errno.
  const int error = errno;
  std::clearerr(stream);
  return Status::internal_error(std::string("failed printing to ") + name + ": " +
                                (error != 0 ? std::strerror(error) : "write failed"));
}

}  // namespace

Status print_stdout_line(std::string_view line) {
  return write_checked(stdout, "stdout", line, true);
}
Status print_stderr_line(std::string_view line) {
  return write_checked(stderr, "stderr", line, true);
}
Status print_stdout_text(std::string_view text) {
  return write_checked(stdout, "stdout", text, false);
}
Status print_stderr_text(std::string_view text) {
  return write_checked(stderr, "stderr", text, false);
}

bool try_print_stderr_text(std::string_view text) {
  if (text.empty()) return true;
  return write_flushed(stderr, text, false);
}

}  // namespace tavrik
