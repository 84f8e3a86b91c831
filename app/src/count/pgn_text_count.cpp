#include "count/pgn_text_count.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "count/pgn_game_starts.h"

namespace tavrik {

PgnTextCount count_pgn_text(int fd, std::optional<uint64_t> byte_budget) {
  PgnTextCount result;
  PgnGameStarts starts;
  char buf[8192];
  std::string pending;  // a line that crosses a buffer boundary
  auto take = [&](std::string_view line) {
    if (starts.starts_game(line)) ++result.games;
    result.bytes_read += line.size();
    return !(byte_budget && result.bytes_read >= *byte_budget);
  };
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.read_error = errno;
      return result;
    }
    if (n == 0) break;
    std::string_view chunk(buf, static_cast<size_t>(n));
    while (!chunk.empty()) {
      const size_t lf = chunk.find('\n');
      if (lf == std::string_view::npos) {
        pending.append(chunk);
        break;
      }
      const std::string_view head = chunk.substr(0, lf + 1);
      chunk.remove_prefix(lf + 1);
      bool go_on;
      if (pending.empty()) {
        go_on = take(head);
      } else {
        pending.append(head);
        go_on = take(pending);
        pending.clear();
      }
      if (!go_on) return result;
    }
  }
  if (!pending.empty()) take(pending);
  return result;
}

}  // namespace tavrik
