/*
 * The four checked prints funnel through write_checked, where a failed write ends the process
 * through fail. try_print_stderr_text uses the same write-and-flush helper but hands the failure
 * back as false, so its caller goes on.
 */
#include "output/line_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "process_exit.h"

namespace tavrik {

namespace {

// Goes through the stdio stream so that earlier buffered output keeps its order.
bool write_flushed(std::FILE* stream, std::string_view text, bool newline) {
  bool ok = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  if (ok && newline) ok = std::fputc('\n', stream) != EOF;
  return ok && std::fflush(stream) == 0;
}

void write_checked(std::FILE* stream, const char* name, std::string_view text, bool newline) {
  // Cleared so that an older error is not reported as the cause; if it is still 0 after a failure,
  // the message says "write failed" instead.
  errno = 0;
  if (write_flushed(stream, text, newline)) return;
  const int error = errno;
  std::clearerr(stream);
  fail(101, std::string("failed printing to ") + name + ": " +
                (error != 0 ? std::strerror(error) : "write failed"));
}

}  // namespace

void print_stdout_line(std::string_view line) { write_checked(stdout, "stdout", line, true); }
void print_stderr_line(std::string_view line) { write_checked(stderr, "stderr", line, true); }
void print_stdout_text(std::string_view text) { write_checked(stdout, "stdout", text, false); }
void print_stderr_text(std::string_view text) { write_checked(stderr, "stderr", text, false); }

bool try_print_stderr_text(std::string_view text) {
  // Empty text counts as success without touching or flushing the stream.
  if (text.empty()) return true;
  return write_flushed(stderr, text, false);
}

}  // namespace tavrik
