// Input-file access for the import drivers: the file layer's maps and whole reads, each
// failure turned into a status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/status.h"
#include "io/file.h"

namespace tavrik::io {

// Size from the file's status (symbolic links followed); 0 when it cannot be read.
uint64_t file_len(const std::string& path);

// Maps `path` read-only; nothing, without a message, when open, status or mapping fail.
std::optional<MemoryMap> try_mmap(const std::string& path);

// Maps `path` read-only, or the input error "Cannot open {path}: {error}" or "Cannot mmap
// {path}: {error}".
Result<MemoryMap> map_input_file(const std::string& path);

// The whole file's bytes, or an input error holding the system's text of opening or
// reading it (a folder opens but cannot be read).
Result<std::string> read_whole_file(const std::string& path);

}  // namespace tavrik::io
