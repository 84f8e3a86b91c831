/*
 * Resolves paths one component at a time, so that outputs not yet created can be compared too. The
 * file identity is asked first, which also catches hard links; the resolved texts decide
 * otherwise.
 */
#include "fs/same_file.h"

#include <deque>
#include <filesystem>
#include <system_error>

namespace tavrik {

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
      // Links before this point are already replaced, so ".." leaves the link's target, not the
      // folder holding the link.
      done = done.parent_path();
      continue;
    }
    const fs::path next = done / part;
    // Past the limit a link counts as a plain name, so a cycle of links still ends.
    if (links < kMaxLinks && fs::is_symlink(fs::symlink_status(next, ec))) {
      const fs::path target = fs::read_symlink(next, ec);
      if (!ec) {
        ++links;
        const fs::path target_parts = target.relative_path();
        // For /a/l/x with l leading to b/c, the rest becomes b, c, x and the result /a/b/c/x.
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

}  // namespace tavrik
