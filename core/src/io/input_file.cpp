/*
 * Adapts the file layer for callers that want a Result, an optional or a plain size; the maps and
 * reads themselves are done there.
 */
#include "io/input_file.h"

#include <utility>

namespace tavrik::io {

uint64_t file_len(const std::string& path) {
  const SysResult<FileStatus> st = status(path);
  // An empty file also gives 0, so the result cannot tell it from a failed lookup.
  return st.ok() ? st.value.size : 0;
}

std::optional<MemoryMap> try_mmap(const std::string& path) {
  SysResult<Fd> in = open_read(path);
  if (!in.ok()) return std::nullopt;
  SysResult<MemoryMap> map = map_read_only(in.value.get());
  if (!map.ok()) return std::nullopt;
  // The descriptor closes on return while the map lives on. The explicit move is needed because
  // MemoryMap cannot be copied.
  return std::move(map.value);
}

Result<MemoryMap> map_input_file(const std::string& path) {
  SysResult<Fd> in = open_read(path);
  if (!in.ok()) return Status::input_error("Cannot open " + path + ": " + error_text(in.error));
  SysResult<MemoryMap> map = map_read_only(in.value.get());
  if (!map.ok()) return Status::input_error("Cannot mmap " + path + ": " + error_text(map.error));
  return std::move(map.value);
}

Result<std::string> read_whole_file(const std::string& path) {
  const SysResult<std::vector<uint8_t>> read = read_file(path);
  if (!read.ok()) return Status::input_error(error_text(read.error));
  return std::string(read.value.begin(), read.value.end());
}

}  // namespace tavrik::io
