/*
 * Names, creates and deletes the per-process folder for unpacked archives, testing ownership after
 * creating it and before the final removal.
 */
#include "archive/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "io/file.h"

namespace tavrik::archive {

namespace {

// lstat looks at the path itself, so a link to a folder of ours is refused, as is a missing path.
bool is_own_folder(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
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
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // An ignored failure above shows up here: mkdir reports leftovers at `path` or a missing parent,
  // whereas create_directories would accept a folder that already exists.
  if (::mkdir(path.c_str(), 0700) != 0) {
    return Status::input_error("Cannot create directory " + path + ": " + io::error_text(errno));
  }
  if (!is_own_folder(path)) {
    return Status::input_error("Cannot create directory " + path + ": not a folder owned by this user");
  }
  return Status::ok();
}

void remove_temp_folder(const std::string& path) {
  if (!is_own_folder(path)) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace tavrik::archive
