/*
 * Turns an optional path into a byte source, passing the opened descriptor on to either a plain
 * file source or the ZIP reader. The choice rests on the ending of the name, not on the content.
 */
#include "import/pgn_input.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "import/path_case.h"
#include "io/fd_source.h"
#include "io/file.h"
#include "io/zip_member_source.h"

namespace tavrik {

bool is_zip_path(const std::string& path) {
  const std::string lower = lower_case_path(path);
  // The length test comes first because size() - 4 would wrap around for a shorter name.
  return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".zip") == 0;
}

Result<std::unique_ptr<ByteSource>> open_pgn_input(const std::optional<std::string>& path) {
  if (!path) return std::unique_ptr<ByteSource>(io::FdSource::borrow(STDIN_FILENO));
  io::SysResult<io::Fd> file = io::open_read(*path);
  if (!file.ok()) return Status::input_error("Cannot open " + *path + ": " + io::error_text(file.error));
  if (!is_zip_path(*path)) return std::unique_ptr<ByteSource>(std::make_unique<io::FdSource>(std::move(file.value)));
  return io::open_first_zip_member(*path, std::move(file.value));
}

}  // namespace tavrik
