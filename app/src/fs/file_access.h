// Input-file access for the import drivers and the game counter: file length, read-only
// memory maps of whole files, and whole small files read into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/status.h"

namespace tavrik {

// A read-only, shared mapping of a whole file. It stays valid after the file is closed or
// deleted; destroying it unmaps the range. Move-only.
class FileMapping {
 public:
  FileMapping() = default;
  FileMapping(const uint8_t* data, uint64_t length, size_t mapped_length)
      : data_(data), length_(length), mapped_length_(mapped_length) {}
  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&& other) noexcept;
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  ~FileMapping();

  const uint8_t* data() const { return data_; }
  uint64_t size() const { return length_; }  // the file's length; 0 for an empty file
  std::span<const uint8_t> bytes() const { return {data_, static_cast<size_t>(length_)}; }

 private:
  void release();

  const uint8_t* data_ = nullptr;
  uint64_t length_ = 0;
  size_t mapped_length_ = 0;  // at least 1 while mapped: an empty file is mapped as one byte
};

// Size from the file's status (symbolic links followed); 0 when it cannot be read.
uint64_t file_len(const std::string& path);

// Maps `path` read-only; nothing, without a message, when open, status or mapping fail.
std::optional<FileMapping> try_mmap(const std::string& path);

// Maps `path` read-only or ends the run with status 1:
// "Cannot open {path}: {error}" or "Cannot mmap {path}: {error}".
FileMapping mmap_or_exit(const std::string& path);

// The whole file's bytes, or an input error holding the system's text of opening or
// reading it (a folder opens but cannot be read).
Result<std::string> read_whole_file(const std::string& path);

// Tells the system the mapping will be read from start to end; a failure is ignored.
void advise_sequential(const FileMapping& mapping);

}  // namespace tavrik
