// A file descriptor read as a byte source: a file, or standard input. A read interrupted
// by a signal is handed back as EINTR, so that the reader can look at what the signal
// asked for before it reads on.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "io/byte_source.h"
#include "io/file.h"

namespace tavrik::io {

class FdSource final : public ByteSource {
 public:
  // Reads `fd` and closes it when dropped.
  explicit FdSource(Fd fd) : fd_(std::move(fd)), raw_(fd_.get()) {}
  // Reads a descriptor it does not own (standard input).
  static std::unique_ptr<ByteSource> borrow(int fd) { return std::unique_ptr<ByteSource>(new FdSource(fd)); }

  ReadResult read(char* buf, size_t n) override;

 private:
  explicit FdSource(int fd) : raw_(fd) {}
  Fd fd_;
  int raw_;
};

}  // namespace tavrik::io
