/*
 * Opens an input and takes its size and kind from the open descriptor, not from a second lookup of
 * the path, wording failures with the system's error text.
 */
#include "count/count_input.h"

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
  const io::SysResult<io::FileStatus> st = io::status(in.value.get());
  if (!st.ok()) return open_failure(path, st.error);
  // POSIX lets a directory be opened for reading, so it is turned away here, before any read.
  if (st.value.type == io::FileType::folder) return open_failure(path, EISDIR);
  return CountInput(std::move(in.value), st.value.size, st.value.type == io::FileType::regular);
}

CountFailure read_failure(const std::string& path, int error) {
  return CountFailure{"Cannot read " + path + ": " + std::strerror(error)};
}

}  // namespace tavrik
