// Failure texts shared by both archive unpackers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrik::archive {

// "2CBV: bad entry {index}: {zip error}"
std::string bad_entry_message(uint64_t index, std::string_view zip_error);

// "Cannot write {path}{ (disk full)}: {error}", the middle part only for ENOSPC.
std::string write_error_message(const std::string& path, int error);

// "Cannot create directory {path}: {error}"
std::string cannot_create_directory_message(const std::string& path, std::string_view error);

}  // namespace tavrik::archive
