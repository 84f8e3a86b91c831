// The file layer's start: owning descriptors, whole reads and writes that retry on EINTR,
// opening with the flags that keep outputs from following planted links, file identity,
// status, length, removal, renaming, folders and read-only maps. System failures come back as
// errno values, never as exits.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrik::io {

// A value, or the errno of the system call that failed in its place (error != 0).
template <typename T>
struct SysResult {
  T value{};
  int error = 0;
  bool ok() const { return error == 0; }
};

// The system's text for an errno value.
std::string error_text(int error);

// An open file descriptor, closed when destroyed. Move-only.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset();
  // Closes now and reports a failed close (which can carry a delayed write error).
  int close();

 private:
  int fd_ = -1;
};

enum class Create {
  truncate,   // create or empty an existing regular file
  exclusive,  // the file must not exist yet
  keep,       // create, or open an existing file as it is (the caller decides on truncating)
};

enum class Links {
  refuse,  // a symbolic link as the last path component fails with ELOOP
  follow,  // the file a link leads to is opened (or created)
};

enum class Wait {
  block,  // opening a FIFO waits for a writer
  never,  // opening returns at once (O_NONBLOCK, left set on the descriptor)
};

SysResult<Fd> open_read(const std::string& path, Links links = Links::follow,
                        Wait wait = Wait::block);

// Opens `path` for writing with permission bits 0666 before the creation mask. By default
// the last path component is never followed when it is a symbolic link.
SysResult<Fd> create_file(const std::string& path, Create mode = Create::truncate,
                          Links links = Links::refuse);

// One read(2) into `out`, retried on EINTR; the count read, 0 at the end.
SysResult<size_t> read_some(int fd, std::span<uint8_t> out);
// Reads until `out` is full or the file ends; the count read.
SysResult<size_t> read_all(int fd, std::span<uint8_t> out);
// Reads from `offset` until `out` is full or the file ends; the count read.
SysResult<size_t> read_all_at(int fd, uint64_t offset, std::span<uint8_t> out);
// Writes all of `bytes`; 0 or errno.
int write_all(int fd, std::span<const uint8_t> bytes);
inline int write_all(int fd, std::string_view text) {
  return write_all(fd, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Copies `from`, from its offset to its end, to `to` at its offset, a bounded piece at a
// time (the kernel's copy where it has one); 0 or errno.
int copy_to_end(int from, int to);

// The whole file at `path`, read to its end.
SysResult<std::vector<uint8_t>> read_file(const std::string& path);

// Device and inode: two paths or descriptors with equal identities are one file.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
SysResult<FileIdentity> identity(int fd);
// The identity of the file `path` leads to, symbolic links followed.
SysResult<FileIdentity> identity(const std::string& path);
// Whether both paths lead to one existing file; false when either cannot be looked up.
bool same_file(const std::string& a, const std::string& b);

SysResult<uint64_t> length(int fd);

enum class FileType { regular, folder, link, other };

// What the system's status of a file says.
struct FileStatus {
  FileType type = FileType::other;
  uint64_t size = 0;
  FileIdentity id;
  uid_t owner = 0;
  mode_t permissions = 0;  // the permission bits, 07777 at most
  int64_t modified = 0;    // seconds since 1970 (before it when negative)
};
// The status of the file `path` leads to, or with Links::refuse of a symbolic link itself
// (FileType::link) when it is the last component; retried on EINTR.
SysResult<FileStatus> status(const std::string& path, Links links = Links::follow);
SysResult<FileStatus> status(int fd);
// Whether `path` leads to a folder (links followed); false when it cannot be looked up.
bool is_folder(const std::string& path);

// Each of these is one system call, retried on EINTR; 0 or errno.
// Removes the name `path` (a symbolic link itself, never what it leads to); not a folder.
int remove(const std::string& path);
// Renames `from` to `to`, replacing a file `to` in one step.
int rename(const std::string& from, const std::string& to);
// Makes the folder `path` (permission bits `mode` before the creation mask); EEXIST when
// anything is there already.
int make_folder(const std::string& path, mode_t mode = 0777);
// Makes `path` and the folders missing above it (0777 before the creation mask), as
// std::filesystem::create_directories does, with its errno values: 0 when it is a folder
// already, ENOTDIR when it or a folder above it is something else, EINVAL for "".
int make_folders(const std::string& path);

// A read-only shared map of a whole file; an empty file gives an empty span. It stays valid
// after the descriptor is closed or the file deleted. Move-only.
class MemoryMap {
 public:
  MemoryMap() = default;
  MemoryMap(MemoryMap&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  MemoryMap& operator=(MemoryMap&& other) noexcept;
  MemoryMap(const MemoryMap&) = delete;
  MemoryMap& operator=(const MemoryMap&) = delete;
  ~MemoryMap() { reset(); }

  std::span<const uint8_t> bytes() const { return {data_, size_}; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  void reset();

 private:
  friend SysResult<MemoryMap> map_read_only(int fd);

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

SysResult<MemoryMap> map_read_only(int fd);

// Tells the system the map will be read from start to end; a failure is ignored.
void advise_sequential(const MemoryMap& map);

// Gives back the pages that lie wholly before byte `end` (they count against the process's
// memory no longer; touched again they are read from the file again); a failure is ignored.
void release_pages_before(const MemoryMap& map, size_t end);

// The names in a folder, without "." and "..", in the order the system gives them.
SysResult<std::vector<std::string>> list_folder(const std::string& path);

}  // namespace tavrik::io
