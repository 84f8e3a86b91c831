#include "count/pgn_text_count.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "pgn/game_splitter.h"
#include "pgn/line_break.h"

namespace tavrik {

PgnTextCount count_pgn_text(int fd, std::optional<uint64_t> byte_budget) {
  PgnTextCount result;
  PgnGameSplitter splitter;
  char buf[8192];
  size_t held = 0;     // bytes in buf not yet taken: at most a CR that may begin a CR LF
  bool first = true;   // the first read fills at least the byte-order mark's 3 bytes
  bool in_line = false;  // bytes of the current line have been taken
  const auto end_line = [&] {
    if (splitter.end_long_line().starts_game) ++result.games;
    in_line = false;
    return !(byte_budget && result.bytes_read >= *byte_budget);
  };
  for (;;) {
    size_t got = 0;
    bool at_end = false;
    do {
      const ssize_t n = ::read(fd, buf + held + got, sizeof buf - held - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        result.read_error = errno;
        return result;
      }
      if (n == 0) {
        at_end = true;
        break;
      }
      got += static_cast<size_t>(n);
    } while (first && held + got < 3);
    first = false;
    const char* p = buf;
    const char* const end = buf + held + got;
    for (;;) {
      const LineBreak br = find_line_break(p, end, at_end);
      if (br.next == nullptr) break;
      const std::string_view line(p, static_cast<size_t>(br.line_end - p));
      result.bytes_read += static_cast<uint64_t>(br.next - p);
      p = br.next;
      if (in_line) {
        splitter.feed_long_line(line);
        if (!end_line()) return result;
      } else {
        // Most lines lie whole in the buffer and are classified at once.
        std::string_view text = line;
        if (splitter.line(text).starts_game) ++result.games;
        if (byte_budget && result.bytes_read >= *byte_budget) return result;
      }
    }
    // The rest of the buffer belongs to a line that goes on, all but a final CR.
    const size_t keep = at_end ? 0 : unsettled_tail(p, end);
    if (end - keep > p) {
      const std::string_view piece(p, static_cast<size_t>(end - keep - p));
      if (in_line) {
        splitter.feed_long_line(piece);
      } else {
        splitter.begin_long_line(piece);
      }
      result.bytes_read += static_cast<uint64_t>(end - keep - p);
      in_line = true;
    }
    if (keep != 0) buf[0] = end[-1];
    held = keep;
    if (at_end) break;
    if (in_line && byte_budget && result.bytes_read >= 2 * *byte_budget) {
      end_line();
      return result;
    }
  }
  if (in_line) end_line();
  return result;
}

}  // namespace tavrik
