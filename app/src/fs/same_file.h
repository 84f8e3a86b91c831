// Whether two paths lead to one file, so that no output of a run is opened over one of its
// inputs or over another of its outputs.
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

// Whether both paths lead to one existing file (same device and inode). False when either
// cannot be stat'ed.
bool same_file(const std::string& a, const std::string& b);

// The absolute path at which opening `path` for writing creates or replaces a file: every
// symbolic link on the way is followed, also one that leads nowhere yet, and "." and ".."
// are resolved. Missing folders stay as written.
std::string write_target(const std::string& path);

// Whether writing to `path` would reach `other`: the same existing file, or, when either
// does not exist yet, the same write target.
bool writes_reach(const std::string& path, const std::string& other);

}  // namespace tavrik
