#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <new>
#include <variant>

#include "cli/command_line.h"
#include "dispatch.h"
#include "output/line_output.h"
#include "process_exit.h"

namespace {

// A standard stream closed at start-up is reopened on /dev/null, so that later reads and
// writes find a valid descriptor (and no file we open lands on 0, 1 or 2).
void reopen_closed_std_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0 && null_fd != fd) {
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
}

}  // namespace

namespace {

void parse_and_dispatch(int argc, char** argv) {
  tavrik::CommandLine parsed = tavrik::parse_command_line(argc, argv);
  if (auto* help = std::get_if<tavrik::HelpRequest>(&parsed)) {
    tavrik::exit_on_failure(tavrik::print_stdout_text(help->text));
    tavrik::exit_process(0);
  }
  if (auto* error = std::get_if<tavrik::ParseError>(&parsed)) {
    tavrik::exit_on_failure(tavrik::print_stderr_text(error->text));
    tavrik::exit_process(2);
  }
  if (auto* broken = std::get_if<tavrik::Status>(&parsed)) tavrik::exit_on_failure(*broken);
  tavrik::dispatch(std::get<tavrik::Cli>(parsed));
}

}  // namespace

int main(int argc, char** argv) {
  reopen_closed_std_streams();
  // A write to a pipe whose reader has gone then fails with EPIPE, which the writer reports.
  std::signal(SIGPIPE, SIG_IGN);
  // Likewise a write past the file size limit fails with EFBIG and is reported as an output
  // failure, instead of the signal ending the process without a word.
  std::signal(SIGXFSZ, SIG_IGN);

  // An allocation that fails anywhere on this thread ends here; every other thread catches
  // its own and reports through its own failure path.
  try {
    parse_and_dispatch(argc, argv);
  } catch (const std::bad_alloc&) {
    tavrik::fail(101, "Out of memory");
  }
  return 0;
}
