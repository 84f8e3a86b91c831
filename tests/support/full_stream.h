// Points standard output or standard error at /dev/full for as long as the value lives, so
// that every write to it fails ("No space left on device") as it would on a full disk.
#pragma once

#include <cstdio>

namespace tavrik::test {

class FullStream {
 public:
  // Whether the system has the device; a test without it skips.
  static bool available();

  explicit FullStream(std::FILE* stream);  // stdout or stderr
  ~FullStream();
  FullStream(const FullStream&) = delete;
  FullStream& operator=(const FullStream&) = delete;

 private:
  std::FILE* stream_;
  int saved_ = -1;  // the descriptor the stream had
};

}  // namespace tavrik::test
