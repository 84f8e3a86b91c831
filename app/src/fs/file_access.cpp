#include "fs/file_access.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "process_exit.h"

namespace tavrik {

namespace {

enum class MapStep { kOk, kOpen, kMap };

struct MapAttempt {
  MapStep step = MapStep::kOk;
  std::string error;
  FileMapping mapping;
};

MapAttempt map_file(const std::string& path) {
  MapAttempt a;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    a.step = MapStep::kOpen;
    a.error = std::strerror(errno);
    return a;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    a.step = MapStep::kMap;
    a.error = std::strerror(errno);
    ::close(fd);
    return a;
  }
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > std::numeric_limits<size_t>::max() / 2) {
    a.step = MapStep::kMap;
    a.error = "file length too large to map";
    ::close(fd);
    return a;
  }
  const auto length = static_cast<uint64_t>(st.st_size);
  const size_t request = length == 0 ? 1 : static_cast<size_t>(length);
  void* p = ::mmap(nullptr, request, PROT_READ, MAP_SHARED, fd, 0);
  const int map_errno = errno;
  ::close(fd);
  if (p == MAP_FAILED) {
    a.step = MapStep::kMap;
    a.error = std::strerror(map_errno);
    return a;
  }
  a.mapping = FileMapping(static_cast<const uint8_t*>(p), length, request);
  return a;
}

}  // namespace

FileMapping::FileMapping(FileMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      mapped_length_(std::exchange(other.mapped_length_, 0)) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
    mapped_length_ = std::exchange(other.mapped_length_, 0);
  }
  return *this;
}

FileMapping::~FileMapping() { release(); }

void FileMapping::release() {
  if (data_ != nullptr && mapped_length_ != 0) {
    ::munmap(const_cast<uint8_t*>(data_), mapped_length_);
  }
  data_ = nullptr;
  length_ = 0;
  mapped_length_ = 0;
}

uint64_t file_len(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

std::optional<FileMapping> try_mmap(const std::string& path) {
  MapAttempt a = map_file(path);
  if (a.step != MapStep::kOk) return std::nullopt;
  return std::move(a.mapping);
}

FileMapping mmap_or_exit(const std::string& path) {
  MapAttempt a = map_file(path);
  switch (a.step) {
    case MapStep::kOk:
      break;
    case MapStep::kOpen:
      fail(1, "Cannot open " + path + ": " + a.error);
    case MapStep::kMap:
      fail(1, "Cannot mmap " + path + ": " + a.error);
  }
  return std::move(a.mapping);
}

void advise_sequential(const FileMapping& mapping) {
  if (mapping.data() == nullptr || mapping.size() == 0) return;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(mapping.data());
  const uintptr_t aligned = page > 0 ? start - start % page : start;
  const size_t length = static_cast<size_t>(start - aligned + mapping.size());
  ::madvise(reinterpret_cast<void*>(aligned), length, MADV_SEQUENTIAL);
}

Result<std::string> read_whole_file(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Status::input_error(std::strerror(errno));
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got > 0) {
      text.append(buf, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    const int err = got < 0 ? errno : 0;
    ::close(fd);
    if (err != 0) return Status::input_error(std::strerror(err));
    return text;
  }
}

}  // namespace tavrik
