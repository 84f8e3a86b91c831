/*
 * Builds a chunk's path by splitting the output path into folder and final name, then joining
 * folder, stem, number and extension again. It works on the text alone and does not look at the
 * file system.
 */
#include "export/chunk_path.h"

#include <cstdio>

namespace tavrik {
namespace {

struct SplitPath {
  std::string_view parent;  // "" for a bare name
  bool has_parent = true;
  std::string_view file_name;  // empty when the path names no file ("", "/", "x/..")
};

// Trailing separators and "." components do not count; ".." names no file.
SplitPath split_path(std::string_view path) {
  SplitPath split;
  // Stripping one ending can expose another, hence the loop: "a/b/./" becomes "a/b/.", then "a/b".
  while (true) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path.size() >= 2 && path.substr(path.size() - 2) == "/.") {
      path.remove_suffix(2);
      if (path.empty()) path = "/";
      continue;
    }
    break;
  }
  if (path.empty() || path == "/" || path == ".") {
    split.has_parent = !path.empty() && path != "/";
    split.parent = path == "." ? std::string_view() : path;
    return split;
  }
  const size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string_view parent = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  // For "/out.pgn" the text before the slash is empty; without this the chunk would land in the
  // current folder.
  if (slash != std::string_view::npos && parent.empty()) parent = "/";
  split.parent = parent;
  if (last != "..") split.file_name = last;
  return split;
}

}  // namespace

std::string chunk_path(std::string_view output, uint64_t number) {
  const SplitPath split = split_path(output);
  std::string_view stem = "games";
  std::string_view ext = "pgn";
  if (!split.file_name.empty()) {
    const std::string_view name = split.file_name;
    const size_t dot = name.rfind('.');
    // Only the last dot splits the name: "a.tar.gz" gives "a.tar-001.gz", while ".pgn" stays whole
    // and gives ".pgn-001.pgn".
    if (dot == std::string_view::npos || dot == 0) {
      stem = name;
    } else {
      stem = name.substr(0, dot);
      ext = name.substr(dot + 1);
    }
  }
  char num[24];
  // Three digits are a minimum: 7 gives "007" and 1000 gives "1000". The buffer holds the 20
  // digits of the largest number.
  std::snprintf(num, sizeof num, "%03llu", static_cast<unsigned long long>(number));
  std::string path;
  if (!split.has_parent) {
    path = "./";
  } else if (!split.parent.empty()) {
    path.assign(split.parent);
    if (path.back() != '/') path.push_back('/');
  }
  path.append(stem);
  path.push_back('-');
  path.append(num);
  path.push_back('.');
  path.append(ext);
  return path;
}

}  // namespace tavrik
