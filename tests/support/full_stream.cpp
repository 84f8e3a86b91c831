/*
 * Swaps the descriptor beneath the stream with dup2 and puts the saved one back on destruction, so
 * the FILE object stays the same.
 */
#include "support/full_stream.h"

#include <fcntl.h>
#include <unistd.h>

namespace tavrik::test {

bool FullStream::available() { return ::access("/dev/full", W_OK) == 0; }

FullStream::FullStream(std::FILE* stream) : stream_(stream) {
  std::fflush(stream_);
  const int fd = ::fileno(stream_);
  saved_ = ::dup(fd);
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full >= 0) {
    ::dup2(full, fd);
    ::close(full);
  }
}

FullStream::~FullStream() {
  // Flushed before the switch back, so leftover text doesn't reach the restored target.
  std::fflush(stream_);
  std::clearerr(stream_);
  if (saved_ >= 0) {
    ::dup2(saved_, ::fileno(stream_));
    ::close(saved_);
  }
}

}  // namespace tavrik::test
