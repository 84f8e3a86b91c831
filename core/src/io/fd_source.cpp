/*
 * Makes one system read per call and reports a failure as its errno value with the matching text.
 */
#include "io/fd_source.h"

#include <unistd.h>

#include <cerrno>

namespace tavrik::io {

ReadResult FdSource::read(char* buf, size_t n) {
  const ssize_t got = ::read(raw_, buf, n);
  if (got >= 0) return {static_cast<size_t>(got), std::nullopt};
  const int err = errno;
  return {0, ReadError{err, error_text(err)}};
}

}  // namespace tavrik::io
