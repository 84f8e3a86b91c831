// Opening the file that count or estimate reads, with the failures both report.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "io/file.h"

namespace tavrik {

// An open descriptor (closed on destruction) and the file's size from its status.
class CountInput {
 public:
  CountInput(io::Fd fd, uint64_t size, bool regular)
      : fd_(std::move(fd)), size_(size), regular_(regular) {}

  int fd() const { return fd_.get(); }
  uint64_t size() const { return size_; }
  bool regular() const { return regular_; }  // a regular file, not a pipe or a device

 private:
  io::Fd fd_;
  uint64_t size_;
  bool regular_;
};

// A handled failure: the whole message for standard error; the run ends with status 1.
struct CountFailure {
  std::string message;
};

// "Cannot open {path}: {error}" when the path cannot be opened or stat'ed, or is a directory.
std::variant<CountInput, CountFailure> open_count_input(const std::string& path);

// "Cannot read {path}: {error}" for a read that failed with `error` (an errno value).
CountFailure read_failure(const std::string& path, int error);

}  // namespace tavrik
