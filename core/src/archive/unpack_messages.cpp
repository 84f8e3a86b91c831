/*
 * Builds the wording of unpacking failures in one place, from an entry index or a path plus the
 * error.
 */
#include "archive/unpack_messages.h"

#include <cerrno>

#include "io/file.h"

namespace tavrik::archive {

std::string bad_entry_message(uint64_t index, std::string_view zip_error) {
  // The view is copied into a string because it cannot be appended with + directly.
  return "2CBV: bad entry " + std::to_string(index) + ": " + std::string(zip_error);
}

std::string write_error_message(const std::string& path, int error) {
  // The hint depends on the error number, not on the system's wording.
  return "Cannot write " + path + (error == ENOSPC ? " (disk full)" : "") + ": " + io::error_text(error);
}

std::string cannot_create_directory_message(const std::string& path, std::string_view error) {
  return "Cannot create directory " + path + ": " + std::string(error);
}

}  // namespace tavrik::archive
