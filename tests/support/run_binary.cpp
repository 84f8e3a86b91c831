/*
 * Forks children whose standard streams are pipes and drives them with poll. Each way of starting
 * one ends in the private Child constructor, which forks, wires descriptors 0 to 2, applies the
 * limits and calls a function in the child: an exec or a test body. The parent keeps its pipe ends
 * in members where -1 means closed or not held. Feeding, waiting for a line and waiting for the
 * end all drain output through read_from, so a full pipe does not stall the child. The one-shot
 * helpers close the input before waiting, because a child that reads to end of input would
 * otherwise not finish.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace tavrik::test {

std::string tavrik_binary() { return TAVRIK_BIN; }

namespace {

void limit(int resource, const std::optional<uint64_t>& bytes) {
  if (!bytes) return;
  const rlimit r{static_cast<rlim_t>(*bytes), static_cast<rlim_t>(*bytes)};
  // This runs in the forked child, so a failure ends the child with 126, apart from the 127 used
  // when exec fails. _exit skips the exit handlers copied from the parent.
  if (::setrlimit(resource, &r) != 0) ::_exit(126);
}

}  // namespace

Child::Child(const std::function<void()>& in_child, const RunOptions& options) {
  ::signal(SIGPIPE, SIG_IGN);  // feeding a child that has gone fails instead of killing us
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // O_CLOEXEC keeps these ends out of other programs started later, where a stray write end would
  // hold back end of file. The copies made by dup2 lose the flag and survive exec.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) return;
  const StdoutMode mode = options.stdout_mode;
  if (mode == StdoutMode::kClosedPipe) ::close(out_pipe[0]);  // the reader has gone already
  // Text still buffered here would be copied by fork, and a forked body that flushes its streams
  // would print it a second time.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(in_pipe[0], 0);
    if (mode == StdoutMode::kClosedDescriptor) {
      ::close(1);
    } else if (mode == StdoutMode::kDiscard) {
      const int null_fd = ::open("/dev/null", O_WRONLY);
      ::dup2(null_fd, 1);
    } else {
      ::dup2(out_pipe[1], 1);
    }
    ::dup2(err_pipe[1], 2);
    // The child must drop its own copy of the input's write end, or it would never see end of
    // input. With kClosedPipe the read end of the output was closed before the fork, so it is
    // skipped.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      if (fd > 2 && !(mode == StdoutMode::kClosedPipe && fd == out_pipe[0])) ::close(fd);
    }
    limit(RLIMIT_AS, options.address_space_bytes);
    limit(RLIMIT_FSIZE, options.file_size_bytes);
    // A successful exec does not return and a forked body exits by itself, so going past this call
    // means the program could not be started.
    in_child();
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // Made non-blocking below, so that a write larger than the pipe's free room returns early and
  // feed can go back to reading output.
  input_ = in_pipe[1];
  ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
  // Outside capture mode output_ stays -1. With kClosedPipe the read end is already closed, and
  // closing its number again could hit an unrelated descriptor.
  if (mode == StdoutMode::kCapture) {
    output_ = out_pipe[0];
  } else if (mode != StdoutMode::kClosedPipe) {
    ::close(out_pipe[0]);
  }
  errors_ = err_pipe[0];
  if (!options.input.empty()) feed(options.input);
}

Child::Child(const std::vector<std::string>& argv, const RunOptions& options)
    : Child(
          [&argv] {
            // execvp wants writable, null-terminated strings and a null pointer after the last
            // one. The pointers lead into this copy, which must outlive the call.
            std::vector<std::string> copy = argv;
            std::vector<char*> args;
            for (auto& a : copy) args.push_back(a.data());
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
          },
          options) {}

Child Child::forked(const std::function<int()>& body, const RunOptions& options) {
  return Child(
      [&body] {
        const int status = body();
        // _exit does not flush stdio, so whatever the body printed has to be pushed out first.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
      },
      options);
}

Child::Child(Child&& other) noexcept
    : pid_(other.pid_),
      reaped_(other.reaped_),
      input_(other.input_),
      output_(other.output_),
      errors_(other.errors_),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)),
      scanned_(other.scanned_) {
  // The emptied source must neither kill the child nor close descriptors that now belong to this
  // object.
  other.pid_ = -1;
  other.input_ = other.output_ = other.errors_ = -1;
}

Child::~Child() {
  // After a reap the process id may be reused, so only an unreaped child is signalled. The wait
  // then leaves no zombie behind.
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
  close_input();
  for (int fd : {output_, errors_}) {
    if (fd >= 0) ::close(fd);
  }
}

bool Child::feed(std::string_view text) {
  // The output is read meanwhile, so that a child writing while it reads never waits on us.
  while (!text.empty()) {
    if (input_ < 0) return false;
    // poll ignores entries with a negative descriptor and reports no events for them, so an ended
    // or uncaptured stream needs no special case.
    pollfd fds[3] = {{input_, POLLOUT, 0}, {output_, POLLIN, 0}, {errors_, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[0].revents & (POLLERR | POLLHUP)) return false;
    if (fds[0].revents & POLLOUT) {
      const ssize_t n = ::write(input_, text.data(), text.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return false;
      // A write may be partial: if 65536 of 100000 bytes fit, the remaining 34464 go in later
      // rounds.
      text.remove_prefix(static_cast<size_t>(n));
    }
    for (int i = 1; i < 3; ++i) {
      // The member itself is passed, not the copied number, so that read_from can mark it closed.
      if (fds[i].revents != 0) read_from(fds[i].fd == output_ ? output_ : errors_);
    }
  }
  return true;
}

void Child::close_input() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

bool Child::wait_for_line(std::string_view part) {
  for (;;) {
    // scanned_ is the start of the first line not yet examined. With "ab\ncd" the line "ab" is
    // checked and scanned_ becomes 3, while "cd" waits for its newline. A later call resumes after
    // the line that matched.
    for (size_t start = scanned_, end; (end = err_.find('\n', start)) != std::string::npos; start = end + 1) {
      scanned_ = end + 1;
      if (std::string_view(err_).substr(start, end - start).find(part) != std::string_view::npos) return true;
    }
    if (errors_ < 0) return false;
    read_some();
  }
}

void Child::read_from(int& fd) {
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) < 0 && errno == EINTR) {
  }
  // Zero is end of file; an error other than EINTR is treated as the end too.
  if (n <= 0) {
    ::close(fd);
    fd = -1;
    return;
  }
  (&fd == &errors_ ? err_ : out_).append(buf, static_cast<size_t>(n));
}

// Waits for either stream and reads what came; false when both have ended.
bool Child::read_some() {
  pollfd fds[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
  // Without this check, poll would wait forever on two ignored entries.
  if (output_ < 0 && errors_ < 0) return false;
  // An interrupted poll counts as progress, so the caller's loop tries again.
  if (::poll(fds, 2, -1) < 0) return errno == EINTR;
  for (const pollfd& p : fds) {
    if (p.revents != 0) read_from(p.fd == output_ ? output_ : errors_);
  }
  return true;
}

void Child::send(int sig) { ::kill(pid_, sig); }

RunResult Child::wait() {
  // Output is drained before waitpid, since a child blocked on a full pipe would never exit.
  while (read_some()) {
  }
  RunResult r;
  if (pid_ > 0) {
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    if (WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) r.signal = WTERMSIG(raw);
  }
  r.out = out_;
  r.err = err_;
  return r;
}

RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options) {
  Child child(argv, options);
  child.close_input();
  return child.wait();
}

namespace {

std::vector<std::string> tavrik_argv(const std::vector<std::string>& args) {
  std::vector<std::string> argv{tavrik_binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

Child start_tavrik(const std::vector<std::string>& args, const RunOptions& options) {
  return Child(tavrik_argv(args), options);
}

Child start_tavrik(const std::vector<std::string>& args) {
  RunOptions options;
  options.stdout_mode = StdoutMode::kDiscard;
  return start_tavrik(args, options);
}

RunResult run_tavrik(const std::vector<std::string>& args, const RunOptions& options) {
  return run_program(tavrik_argv(args), options);
}

RunResult run_tavrik(const std::vector<std::string>& args, StdoutMode mode, const std::string& input) {
  RunOptions options;
  options.stdout_mode = mode;
  options.input = input;
  return run_tavrik(args, options);
}

RunResult run_in_child(const std::function<int()>& body) {
  Child child = Child::forked(body);
  child.close_input();
  return child.wait();
}

bool on_path(std::string_view program) {
  const char* path = ::getenv("PATH");
  std::string_view rest = path ? path : "";
  // For "/usr/bin:/bin" the first turn tries "/usr/bin" and leaves "/bin", which has no colon and
  // so is the last. An unset PATH gives false.
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace tavrik::test
