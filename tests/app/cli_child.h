// The built tavrik binary as a running child the test drives step by step: its standard
// input fed and closed at the test's pace, its standard error read up to a given line, and
// signals sent to it. No sleeps: every step waits on the child's own output or exit.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

namespace tavrik::test {

class TavrikChild {
 public:
  explicit TavrikChild(const std::vector<std::string>& args) {
    ::signal(SIGPIPE, SIG_IGN);  // feeding a child that has gone fails instead of killing us
    int in_pipe[2], err_pipe[2];
    if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::signal(SIGPIPE, SIG_DFL);
      ::dup2(in_pipe[0], 0);
      const int null_fd = ::open("/dev/null", O_WRONLY);
      ::dup2(null_fd, 1);
      ::dup2(err_pipe[1], 2);
      std::vector<std::string> copy = args;
      std::string bin = TAVRIK_BIN;
      std::vector<char*> argv{bin.data()};
      for (auto& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(bin.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(err_pipe[1]);
    input_ = in_pipe[1];
    errors_ = err_pipe[0];
  }
  TavrikChild(const TavrikChild&) = delete;
  TavrikChild& operator=(const TavrikChild&) = delete;
  ~TavrikChild() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    close_input();
    if (errors_ >= 0) ::close(errors_);
  }

  // Writes all of `text` to the child's standard input; false when it stopped reading.
  bool feed(std::string_view text) {
    while (!text.empty()) {
      const ssize_t n = ::write(input_, text.data(), text.size());
      if (n <= 0) return false;
      text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  void close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  // Reads standard error until a whole line containing `part` has arrived; false when the
  // child closed it first.
  bool wait_for_line(std::string_view part) {
    for (;;) {
      for (size_t start = scanned_, end; (end = err_.find('\n', start)) != std::string::npos; start = end + 1) {
        scanned_ = end + 1;
        if (std::string_view(err_).substr(start, end - start).find(part) != std::string_view::npos) return true;
      }
      if (!read_some()) return false;
    }
  }

  void send(int sig) { ::kill(pid_, sig); }

  struct Exit {
    int status = -1;  // exit status, or -1 when ended by a signal
    int signal = 0;   // the signal that ended it, else 0
  };

  // Reads standard error to its end and reaps the child.
  Exit wait() {
    while (read_some()) {
    }
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    reaped_ = true;
    Exit e;
    if (WIFEXITED(raw)) e.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) e.signal = WTERMSIG(raw);
    return e;
  }

  const std::string& err() const { return err_; }

 private:
  bool read_some() {
    if (errors_ < 0) return false;
    char buf[4096];
    const ssize_t n = ::read(errors_, buf, sizeof buf);
    if (n <= 0) {
      ::close(errors_);
      errors_ = -1;
      return false;
    }
    err_.append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  int input_ = -1;
  int errors_ = -1;
  std::string err_;
  size_t scanned_ = 0;
};

}  // namespace tavrik::test
