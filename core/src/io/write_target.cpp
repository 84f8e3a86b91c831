/*
 * Resolves a path to the place where a write would land, walking its components and following
 * links by hand so that a tail that does not exist yet is still handled. The two predicates
 * compare such resolved paths and also compare file identities, which catches one file reached
 * under two names.
 */
#include "io/write_target.h"

#include <deque>
#include <filesystem>
#include <system_error>

namespace tavrik::io {

namespace {

// As many links as Linux follows in one lookup before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

}  // namespace

std::string write_target(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path start = fs::absolute(path, ec);
  if (ec) start = path;
  const fs::path relative = start.relative_path();
  std::deque<fs::path> rest(relative.begin(), relative.end());
  fs::path done = start.root_path();
  int links = 0;
  while (!rest.empty()) {
    const fs::path part = rest.front();
    rest.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      done = done.parent_path();
      continue;
    }
    const fs::path next = done / part;
    // Past the limit a link is kept as an ordinary component, so a loop of links still ends.
    if (links < kMaxLinks && fs::is_symlink(fs::symlink_status(next, ec))) {
      const fs::path target = fs::read_symlink(next, ec);
      if (!ec) {
        ++links;
        const fs::path target_parts = target.relative_path();
        // The link's parts go in front of what is left to walk. A relative target continues from
        // the link's own folder, as `done` has not moved: with /a/l leading to b, /a/l/c becomes
        // /a/b/c.
        rest.insert(rest.begin(), target_parts.begin(), target_parts.end());
        if (target.is_absolute()) done = target.root_path();
        continue;
      }
    }
    done = next;
  }
  return done.string();
}

bool writes_reach(const std::string& path, const std::string& other) {
  if (same_file(path, other)) return true;
  return write_target(path) == write_target(other);
}

bool writes_into(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path target = write_target(path);
  const fs::path inside = write_target(folder);
  const fs::path rest = target.lexically_relative(inside);
  // Equal paths give ".", a path below gives its tail, and one outside starts with "..".
  if (!rest.empty() && *rest.begin() != "..") return true;
  const SysResult<FileIdentity> folder_id = identity(folder);
  if (!folder_id.ok()) return false;
  for (fs::path up = target; !up.empty(); up = up.parent_path()) {
    const SysResult<FileIdentity> id = identity(up.string());
    if (id.ok() && id.value == folder_id.value) return true;
    // The root is its own parent, so the climb would not end without this.
    if (up == up.root_path()) break;
  }
  // A file of the folder (or one a link in it leads to) reached by another name.
  const SysResult<FileStatus> st = status(target.string());
  if (!st.ok() || st.value.type != FileType::regular) return false;
  const FileIdentity file = st.value.id;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const SysResult<FileIdentity> id = identity(it->path().string());
    if (id.ok() && id.value == file) return true;
  }
  return false;
}

}  // namespace tavrik::io
