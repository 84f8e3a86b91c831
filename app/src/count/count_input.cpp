/*
 * Opens a path and takes its size and file kind from the open descriptor, and words open and read
 * failures with the system's error text.
 */
#include "count/count_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tavrik {

namespace {

CountFailure open_failure(const std::string& path, int error) {
  return CountFailure{"Cannot open " + path + ": " + std::strerror(error)};
}

}  // namespace

std::variant<CountInput, CountFailure> open_count_input(const std::string& path) {
  io::SysResult<io::Fd> in = io::open_read(path);
  if (!in.ok()) return open_failure(path, in.error);
  struct stat st;
  if (::fstat(in.value.get(), &st) != 0) return open_failure(path, errno);
  // Opening a directory for reading can succeed, so it is refused here with the system's text for
  // EISDIR.
  if (S_ISDIR(st.st_mode)) return open_failure(path, EISDIR);
  return CountInput(std::move(in.value), st.st_size < 0 ? 0 : static_cast<uint64_t>(st.st_size),
                    S_ISREG(st.st_mode));
}

CountFailure read_failure(const std::string& path, int error) {
  return CountFailure{"Cannot read " + path + ": " + std::strerror(error)};
}

}  // namespace tavrik
