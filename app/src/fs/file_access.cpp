/*
 * Turns the file layer's results into plain values, optionals or statuses. Both mapping functions
 * open first and then map, and differ only in what a failure tells the caller.
 */
#include "fs/file_access.h"

#include <sys/stat.h>

#include <utility>


namespace tavrik {

uint64_t file_len(const std::string& path) {
  struct stat st;
  // Zero can therefore mean an empty file as well as a failed stat.
  if (::stat(path.c_str(), &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

std::optional<FileMapping> try_mmap(const std::string& path) {
  io::SysResult<io::Fd> in = io::open_read(path);
  if (!in.ok()) return std::nullopt;
  io::SysResult<io::MemoryMap> map = io::map_read_only(in.value.get());
  if (!map.ok()) return std::nullopt;
  // A member of a local is not moved implicitly on return, so the move is spelled out.
  return std::move(map.value);
}

Result<FileMapping> map_input_file(const std::string& path) {
  io::SysResult<io::Fd> in = io::open_read(path);
  if (!in.ok()) return Status::input_error("Cannot open " + path + ": " + io::error_text(in.error));
  io::SysResult<io::MemoryMap> map = io::map_read_only(in.value.get());
  if (!map.ok()) return Status::input_error("Cannot mmap " + path + ": " + io::error_text(map.error));
  return std::move(map.value);
}


Result<std::string> read_whole_file(const std::string& path) {
  const io::SysResult<std::vector<uint8_t>> read = io::read_file(path);
  // Unlike map_input_file, this adds no path to the message.
  if (!read.ok()) return Status::input_error(io::error_text(read.error));
  return std::string(read.value.begin(), read.value.end());
}

}  // namespace tavrik
