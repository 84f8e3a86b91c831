// Runs the built tavrik binary with its standard output and error captured apart.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tavrik::test {

// Starts the binary named by TAVRIK_BIN as a child process and returns its exit status with its
// two output streams kept apart. run_tavrik forks, hands over the input text, closes its own end
// so the child can see end of file, then polls the output pipes until each one ends, and waits for
// the status last. Reading both pipes in one loop keeps the child from blocking on a full pipe
// that nobody is draining.
struct RunResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

enum class StdoutMode { kCapture, kClosedPipe, kClosedDescriptor };

inline RunResult run_tavrik(const std::vector<std::string>& args, StdoutMode mode = StdoutMode::kCapture,
                            const std::string& stdin_text = "") {
  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(in_pipe) != 0) return {};
  if (mode == StdoutMode::kClosedPipe) close(out_pipe[0]);  // the reader has gone already
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    if (mode == StdoutMode::kClosedDescriptor) {
      close(1);
    } else {
      dup2(out_pipe[1], 1);
    }
    dup2(err_pipe[1], 2);
    // The child must drop its own copy of the input pipe's write end, or it would never see end of
    // file on standard input.
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], in_pipe[0], in_pipe[1]}) {
      if (fd > 2) close(fd);
    }
    std::vector<char*> argv;
    std::string bin = TAVRIK_BIN;
    argv.push_back(bin.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(in_pipe[0]);
  if (!stdin_text.empty()) {
    [[maybe_unused]] ssize_t n = write(in_pipe[1], stdin_text.data(), stdin_text.size());
  }
  close(in_pipe[1]);
  RunResult r;
  std::vector<pollfd> fds;
  if (mode != StdoutMode::kClosedPipe) fds.push_back({out_pipe[0], POLLIN, 0});
  fds.push_back({err_pipe[0], POLLIN, 0});
  char buf[65536];
  while (!fds.empty()) {
    if (poll(fds.data(), fds.size(), -1) < 0) break;
    for (size_t i = 0; i < fds.size();) {
      if (fds[i].revents == 0) {
        ++i;
        continue;
      }
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      // Zero means the child's end is closed. After the erase the next entry sits at index i, so i
      // stays put.
      if (n <= 0) {
        close(fds[i].fd);
        fds.erase(fds.begin() + static_cast<long>(i));
        continue;
      }
      (fds[i].fd == err_pipe[0] ? r.err : r.out).append(buf, static_cast<size_t>(n));
      ++i;
    }
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return r;
}

}  // namespace tavrik::test
