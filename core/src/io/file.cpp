/*
 * Wraps POSIX file calls and turns their failures into errno values. Opening goes through one
 * helper that yields an owning descriptor, whole reads and writes loop over short transfers, and
 * the status and path calls share one retry loop for EINTR. Status is the base of the lookups:
 * length, identity and the folder test take their fields from it, and mapping a file first asks
 * for its length. Check ok() before using a value, since a failed lookup still carries a plausible
 * default such as size 0.
 */
#include "io/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

namespace tavrik::io {

std::string error_text(int error) { return std::strerror(error); }

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    reset();
    // Taking the number leaves -1 in the other object, so only one of the two closes the
    // descriptor.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void Fd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int Fd::close() {
  if (fd_ < 0) return 0;
  // The member is cleared before the call, so even after a failed close the destructor cannot
  // close the same number again, which by then may belong to another open file.
  const int rc = ::close(std::exchange(fd_, -1));
  return rc == 0 ? 0 : errno;
}

namespace {

SysResult<Fd> open_with(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    // O_CLOEXEC is set in the open itself, so no program started from another thread can inherit
    // the descriptor in between.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {Fd(), errno};
  return {Fd(fd), 0};
}

}  // namespace

SysResult<Fd> open_read(const std::string& path, Links links, Wait wait) {
  const int follow = links == Links::refuse ? O_NOFOLLOW : 0;
  return open_with(path, O_RDONLY | follow | (wait == Wait::never ? O_NONBLOCK : 0), 0);
}

SysResult<Fd> create_file(const std::string& path, Create mode, Links links) {
  // Create::keep adds no flag, so existing contents stay. O_EXCL together with O_CREAT also fails
  // on a symbolic link, even with Links::follow.
  const int how = mode == Create::exclusive ? O_EXCL : mode == Create::truncate ? O_TRUNC : 0;
  const int follow = links == Links::refuse ? O_NOFOLLOW : 0;
  return open_with(path, O_WRONLY | O_CREAT | follow | how, 0666);
}

namespace {

// Calls `read_some(buffer, count, done)` until `out` is full or it reports the end (0).
template <typename ReadSome>
SysResult<size_t> read_until_full(std::span<uint8_t> out, ReadSome read_some) {
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = read_some(out.data() + got, out.size() - got, got);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The count read before the failure is returned with the error, so a caller can see how much
      // of the buffer is filled.
      return {got, errno};
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return {got, 0};
}

}  // namespace

SysResult<size_t> read_some(int fd, std::span<uint8_t> out) {
  for (;;) {
    const ssize_t n = ::read(fd, out.data(), out.size());
    if (n >= 0) return {static_cast<size_t>(n), 0};
    if (errno != EINTR) return {0, errno};
  }
}

SysResult<size_t> read_all(int fd, std::span<uint8_t> out) {
  return read_until_full(out, [fd](uint8_t* p, size_t n, size_t) { return ::read(fd, p, n); });
}

SysResult<size_t> read_all_at(int fd, uint64_t offset, std::span<uint8_t> out) {
  return read_until_full(out, [fd, offset](uint8_t* p, size_t n, size_t done) {
    // pread leaves the descriptor's own offset alone, and the bytes already read move the
    // position: offset 100 with 40 bytes done continues at 140.
    return ::pread(fd, p, n, static_cast<off_t>(offset + done));
  });
}

int write_all(int fd, std::span<const uint8_t> bytes) {
  size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // no progress: never spin on it
    put += static_cast<size_t>(n);
  }
  return 0;
}

SysResult<FileIdentity> identity(int fd) {
  const SysResult<FileStatus> st = status(fd);
  return {st.value.id, st.error};
}

SysResult<FileIdentity> identity(const std::string& path) {
  const SysResult<FileStatus> st = status(path);
  return {st.value.id, st.error};
}

bool same_file(const std::string& a, const std::string& b) {
  const SysResult<FileIdentity> ia = identity(a);
  // A failed lookup holds the default identity, so without these checks two missing paths would
  // compare equal.
  if (!ia.ok()) return false;
  const SysResult<FileIdentity> ib = identity(b);
  return ib.ok() && ia.value == ib.value;
}

int copy_to_end(int from, int to) {
#ifdef __linux__
  constexpr size_t kPiece = size_t{1} << 20;
  // The kernel copies without passing the bytes through this process; where it cannot
  // (other file systems, older kernels, other systems) the pieces go through a buffer.
  for (;;) {
    // The null offset pointers make the kernel use and advance both descriptors' own offsets. If a
    // later piece fails and the buffer loop takes over, it continues exactly where the kernel
    // stopped.
    const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, kPiece, 0);
    if (n > 0) continue;
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    break;
  }
#endif
  std::vector<uint8_t> buffer(64 * 1024);
  for (;;) {
    const SysResult<size_t> got = read_some(from, buffer);
    if (!got.ok()) return got.error;
    if (got.value == 0) return 0;
    if (const int error = write_all(to, {buffer.data(), got.value})) return error;
  }
}

SysResult<std::vector<uint8_t>> read_file(const std::string& path) {
  SysResult<Fd> in = open_read(path);
  if (!in.ok()) return {{}, in.error};
  std::vector<uint8_t> bytes;
  const SysResult<uint64_t> len = length(in.value.get());
  // The length only sizes the reservation. The loop below reads to the real end, so a file that
  // grows, shrinks or reports size 0 is still read as it is.
  if (len.ok() && len.value > 0 && len.value < std::numeric_limits<size_t>::max() / 2) {
    bytes.reserve(static_cast<size_t>(len.value));
  }
  uint8_t buffer[1 << 16];
  for (;;) {
    const SysResult<size_t> got = read_all(in.value.get(), buffer);
    bytes.insert(bytes.end(), buffer, buffer + got.value);
    if (!got.ok()) return {{}, got.error};
    // read_all stops short only at the end of the file. A file of 150000 bytes gives 65536, 65536
    // and 18928, and the last ends the loop; one of exactly 65536 needs a second pass that reads
    // 0.
    if (got.value < sizeof buffer) return {std::move(bytes), 0};
  }
}

SysResult<uint64_t> length(int fd) {
  const SysResult<FileStatus> st = status(fd);
  return {st.value.size, st.error};
}

namespace {

FileStatus status_of(const struct stat& st) {
  FileStatus out;
  out.type = S_ISREG(st.st_mode)   ? FileType::regular
             : S_ISDIR(st.st_mode) ? FileType::folder
             : S_ISLNK(st.st_mode) ? FileType::link
                                   : FileType::other;
  out.size = st.st_size < 0 ? 0 : static_cast<uint64_t>(st.st_size);
  out.id = {st.st_dev, st.st_ino};
  out.owner = st.st_uid;
  // The mask drops the file type bits that share st_mode: 0100644 becomes 0644.
  out.permissions = st.st_mode & 07777;
  out.modified = static_cast<int64_t>(st.st_mtim.tv_sec);
  return out;
}

// Calls `call` again while it fails with EINTR; 0 or errno.
template <typename Call>
int retried(Call call) {
  // Fits only calls that return 0 on success; a call returning a count or descriptor would be
  // taken as failed.
  for (;;) {
    if (call() == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

SysResult<FileStatus> status(const std::string& path, Links links) {
  struct stat st;
  const int error = retried([&] {
    return links == Links::refuse ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
  });
  if (error != 0) return {{}, error};
  return {status_of(st), 0};
}

SysResult<FileStatus> status(int fd) {
  struct stat st;
  const int error = retried([&] { return ::fstat(fd, &st); });
  if (error != 0) return {{}, error};
  return {status_of(st), 0};
}

bool is_folder(const std::string& path) {
  const SysResult<FileStatus> st = status(path);
  return st.ok() && st.value.type == FileType::folder;
}

int remove(const std::string& path) {
  // unlink, unlike the C library's remove, does not fall back to removing an empty folder.
  return retried([&] { return ::unlink(path.c_str()); });
}

int rename(const std::string& from, const std::string& to) {
  // The leading :: matters: without it the name would find this namespace's own function and
  // recurse.
  return retried([&] { return ::rename(from.c_str(), to.c_str()); });
}

int make_folder(const std::string& path, mode_t mode) {
  return retried([&] { return ::mkdir(path.c_str(), mode); });
}

int make_folders(const std::string& path) {
  std::error_code ec;
  // The overload taking an error_code reports a file system failure through it instead of
  // throwing.
  std::filesystem::create_directories(path, ec);
  return ec.value();
}

MemoryMap& MemoryMap::operator=(MemoryMap&& other) noexcept {
  if (this != &other) {
    // The old pages must be unmapped before the fields are overwritten, as nothing else holds
    // their address.
    reset();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void MemoryMap::reset() {
  if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

SysResult<MemoryMap> map_read_only(int fd) {
  const SysResult<uint64_t> len = length(fd);
  if (!len.ok()) return {MemoryMap(), len.error};
  if (len.value > std::numeric_limits<size_t>::max() / 2) return {MemoryMap(), EFBIG};
  MemoryMap map;
  // mmap rejects a length of 0, so an empty file succeeds here with a null, empty map.
  if (len.value == 0) return {std::move(map), 0};
  void* p = ::mmap(nullptr, static_cast<size_t>(len.value), PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return {MemoryMap(), errno};
  map.data_ = static_cast<const uint8_t*>(p);
  map.size_ = static_cast<size_t>(len.value);
  return {std::move(map), 0};
}

void advise_sequential(const MemoryMap& map) {
  if (map.data() == nullptr || map.size() == 0) return;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(map.data());
  // madvise needs a page-aligned address, so the start is rounded down and the span grows by the
  // same distance to still reach the map's end.
  const uintptr_t aligned = page > 0 ? start - start % page : start;
  const size_t span = static_cast<size_t>(start - aligned + map.size());
  ::madvise(reinterpret_cast<void*>(aligned), span, MADV_SEQUENTIAL);
}

void release_pages_before(const MemoryMap& map, size_t end) {
  if (map.data() == nullptr || end == 0) return;
  if (end > map.size()) end = map.size();
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  if (page == 0) return;
  const auto start = reinterpret_cast<uintptr_t>(map.data());  // page-aligned: mmap returned it
  // Rounds down so that the page holding byte `end` stays. With 4096-byte pages, an end of 10000
  // releases the first 8192 bytes; an end below 4096 releases nothing.
  const uintptr_t stop = (start + end) - (start + end) % page;
  if (stop > start) ::madvise(reinterpret_cast<void*>(start), stop - start, MADV_DONTNEED);
}

SysResult<std::vector<std::string>> list_folder(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return {{}, errno};
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure, and only errno tells them apart, so it
  // must be zero beforehand. It is saved before closedir, which may change it.
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  ::closedir(dir);
  return {std::move(names), error};
}

}  // namespace tavrik::io
