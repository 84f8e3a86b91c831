// Telling whether two paths name one file (same device and inode), so that no output of
// an export can overwrite its input database.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace tavrik {

struct FileIdentity {
  dev_t device;
  ino_t inode;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file a path leads to (links followed), or nothing when it does not exist.
std::optional<FileIdentity> file_identity(const std::string& path);

}  // namespace tavrik
