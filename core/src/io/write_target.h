// Where a write to a path lands, so that no output of a run is opened over one of its
// inputs or over another of its outputs (same_file in io/file.h compares existing files).
#pragma once

#include <string>

#include "io/file.h"

namespace tavrik::io {

// The absolute path at which opening `path` for writing creates or replaces a file: every
// symbolic link on the way is followed, also one that leads nowhere yet, and "." and ".."
// are resolved. Missing folders stay as written.
std::string write_target(const std::string& path);

// Whether writing to `path` would reach `other`: the same existing file, or, when either
// does not exist yet, the same write target.
bool writes_reach(const std::string& path, const std::string& other);

// Whether writing to `path` would put a file inside `folder` or replace it: the write
// target is the folder's or lies under it, a folder on the way is the folder itself (by
// device and inode), or the file exists and is one of the folder's files (or the file a
// link among them leads to) under another name.
bool writes_into(const std::string& path, const std::string& folder);

}  // namespace tavrik::io
