#include "archive/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "io/file.h"

namespace tavrik::archive {

namespace {

bool is_own_folder(const char* path) {
  struct stat st;
  return ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Deeper than the unpacked pictures' folder ever goes; bounds the stack a signal handler uses.
constexpr int kMaxDepth = 8;

// Removes one entry of the folder open as `dir`, emptying a sub-folder first; whether it
// went. Links are removed, never followed.
void empty_folder(int dir, int depth);
bool remove_entry(int dir, const char* name, int depth) {
  if (is_dot_entry(name)) return false;
  if (::unlinkat(dir, name, 0) == 0) return true;
  if ((errno != EISDIR && errno != EPERM) || depth >= kMaxDepth) return false;
  const int sub = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (sub < 0) return false;
  empty_folder(sub, depth + 1);
  return ::unlinkat(dir, name, AT_REMOVEDIR) == 0;
}

// Removes what the folder open as `dir` holds, then closes it. On Linux with system calls
// only, and fixed buffers, so that a signal handler may call it; elsewhere through readdir.
void empty_folder(int dir, int depth) {
#ifdef __linux__
  alignas(struct dirent64) char buffer[2048];
  // Entries removed while the folder is read may hide others: read it again until a pass
  // finds nothing left or removes nothing.
  for (bool removed = true; removed;) {
    removed = false;
    if (::lseek(dir, 0, SEEK_SET) != 0) break;
    for (;;) {
      const ssize_t n = ::getdents64(dir, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
        at += entry->d_reclen;
        if (remove_entry(dir, entry->d_name, depth)) removed = true;
      }
    }
  }
  ::close(dir);
#else
  DIR* listing = ::fdopendir(dir);
  if (listing == nullptr) {
    ::close(dir);
    return;
  }
  for (bool removed = true; removed;) {
    removed = false;
    ::rewinddir(listing);
    while (const struct dirent* entry = ::readdir(listing)) {
      if (remove_entry(dir, entry->d_name, depth)) removed = true;
    }
  }
  ::closedir(listing);
#endif
}

}  // namespace

std::string temp_folder_path() {
  const char* dir = std::getenv("TMPDIR");
  const std::filesystem::path base = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  return (base / ("tavrik-" + std::to_string(::getpid()))).string();
}

Status prepare_temp_folder(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) (void)io::make_folders(parent.string());
  if (const int error = io::make_folder(path, 0700)) {
    return Status::input_error("Cannot create directory " + path + ": " + io::error_text(error));
  }
  if (!is_own_folder(path.c_str())) {
    return Status::input_error("Cannot create directory " + path + ": not a folder owned by this user");
  }
  return Status::ok();
}

void remove_temp_folder(const std::string& path) { remove_temp_folder(path.c_str()); }

void remove_temp_folder(const char* path) noexcept {
  const int saved_errno = errno;  // a signal handler must leave it as it was
  if (is_own_folder(path)) {
    const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
      empty_folder(dir, 0);
      ::rmdir(path);
    }
  }
  errno = saved_errno;
}

}  // namespace tavrik::archive
