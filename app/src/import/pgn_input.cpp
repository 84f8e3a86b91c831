#include "import/pgn_input.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "import/path_case.h"
#include "io/fd_source.h"
#include "io/file.h"
#include "io/zip_member_source.h"
#include "process_exit.h"

namespace tavrik {

bool is_zip_path(const std::string& path) {
  const std::string lower = lower_case_path(path);
  return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".zip") == 0;
}

std::unique_ptr<ByteSource> open_pgn_input(const std::optional<std::string>& path) {
  if (!path) return io::FdSource::borrow(STDIN_FILENO);
  io::SysResult<io::Fd> file = io::open_read(*path);
  if (!file.ok()) fail(1, "Cannot open " + *path + ": " + io::error_text(file.error));
  if (!is_zip_path(*path)) return std::make_unique<io::FdSource>(std::move(file.value));
  Result<std::unique_ptr<ByteSource>> member = io::open_first_zip_member(*path, std::move(file.value));
  if (!member) fail(member.status().exit_status(), member.status().message());
  return std::move(*member);
}

}  // namespace tavrik
