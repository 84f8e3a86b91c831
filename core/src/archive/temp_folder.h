// The private folder an archive is unpacked into: "tavrik-{pid}" under the system's
// temporary directory. It is made with one mkdir of mode 0700 that must create it and is
// checked to be a real folder of ours, so that no other user of a shared temporary
// directory can plant a link or folder there and receive the extracted database.
#pragma once

#include <string>
#include <utility>

#include "base/status.h"

namespace tavrik::archive {

// $TMPDIR when set and not empty, else /tmp, joined with "tavrik-{pid}".
std::string temp_folder_path();

// Removes `path` with its content (a failure is ignored), creates the missing parents,
// then creates `path` itself. "Cannot create directory {path}: {error}" (input_error) when
// the creation fails or what stands there afterwards is not a folder owned by this user.
Status prepare_temp_folder(const std::string& path);

// Removes `path` with its content when it is a folder owned by this user (never following a
// link in its place); anything else is left alone. Failures are ignored.
void remove_temp_folder(const std::string& path);
// The same, safe to call from a signal handler (system calls only, no allocation).
void remove_temp_folder(const char* path) noexcept;

// Removes the temporary folder when it goes out of scope, unless kept: every failure of an
// unpacking after the folder was made takes it away again.
class TempFolderGuard {
 public:
  explicit TempFolderGuard(std::string path) : path_(std::move(path)) {}
  TempFolderGuard(const TempFolderGuard&) = delete;
  TempFolderGuard& operator=(const TempFolderGuard&) = delete;
  ~TempFolderGuard() {
    if (!kept_) remove_temp_folder(path_);
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

}  // namespace tavrik::archive
