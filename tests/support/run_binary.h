// Runs programs for tests, the built tavrik binary above all, as children whose standard
// streams the test holds: all at once (`run_tavrik`, `run_program`), or step by step
// (`Child`: input fed and closed at the test's pace, standard error read up to a given line,
// signals sent). No sleeps: every step waits on the child's own output or exit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrik::test {

// The tavrik binary the tests were built with.
std::string tavrik_binary();

enum class StdoutMode {
  kCapture,           // read into `out`
  kDiscard,           // /dev/null
  kClosedPipe,        // a pipe whose reader has gone already
  kClosedDescriptor,  // no descriptor 1 at all
};

struct RunOptions {
  StdoutMode stdout_mode = StdoutMode::kCapture;
  std::string input;                           // all of standard input, closed after it
  std::optional<uint64_t> address_space_bytes;  // RLIMIT_AS of the child
  std::optional<uint64_t> file_size_bytes;      // RLIMIT_FSIZE of the child
};

struct RunResult {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;   // the signal that ended it, else 0
  std::string out;
  std::string err;
};

class Child {
 public:
  // Starts `argv`: argv[0] is a path, or a program name looked up on PATH. Standard input
  // stays open for `feed` until `close_input`.
  explicit Child(const std::vector<std::string>& argv, const RunOptions& options = {});
  // Runs `body` in a forked copy of this process, which ends with the value `body` returns
  // (its standard streams flushed), unless it ends the process itself.
  static Child forked(const std::function<int()>& body, const RunOptions& options = {});
  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  Child(const Child&) = delete;
  ~Child();

  // Writes all of `text` to the child's standard input; false when it stopped reading.
  bool feed(std::string_view text);
  void close_input();
  // Reads the child's output until a whole line of standard error containing `part` has
  // arrived; false when the child closed it first.
  bool wait_for_line(std::string_view part);
  void send(int sig);
  // Reads the output to its end and reaps the child.
  RunResult wait();

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  Child(const std::function<void()>& in_child, const RunOptions& options);
  bool read_some();
  void read_from(int& fd);

  int pid_ = -1;
  bool reaped_ = false;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  std::string out_;
  std::string err_;
  size_t scanned_ = 0;
};

// The tavrik binary with `args`, driven step by step; its standard output discarded unless
// `options` say otherwise.
Child start_tavrik(const std::vector<std::string>& args);
Child start_tavrik(const std::vector<std::string>& args, const RunOptions& options);
// The tavrik binary with `args`, to its end.
RunResult run_tavrik(const std::vector<std::string>& args, StdoutMode mode = StdoutMode::kCapture,
                     const std::string& input = "");
RunResult run_tavrik(const std::vector<std::string>& args, const RunOptions& options);
// Any program (argv[0] a path or a name on PATH), to its end.
RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options = {});
// `body` in a forked child, to its end.
RunResult run_in_child(const std::function<int()>& body);
// Whether `program` is found on PATH.
bool on_path(std::string_view program);

}  // namespace tavrik::test
