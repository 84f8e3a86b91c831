#include "count/count_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavrik {

namespace {

CountFailure open_failure(const std::string& path, int error) {
  return CountFailure{"Cannot open " + path + ": " + std::strerror(error)};
}

}  // namespace

CountInput::~CountInput() {
  if (fd_ >= 0) ::close(fd_);
}

std::variant<CountInput, CountFailure> open_count_input(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return open_failure(path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return open_failure(path, error);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return open_failure(path, EISDIR);
  }
  return CountInput(fd, st.st_size < 0 ? 0 : static_cast<uint64_t>(st.st_size), S_ISREG(st.st_mode));
}

CountFailure read_failure(const std::string& path, int error) {
  return CountFailure{"Cannot read " + path + ": " + std::strerror(error)};
}

}  // namespace tavrik
