/*
 * Reduces a path to its stat device and inode; any stat failure yields nothing.
 */
#include "export/same_file.h"

#include <sys/stat.h>

namespace tavrik {

std::optional<FileIdentity> file_identity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

}  // namespace tavrik
