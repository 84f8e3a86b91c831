#include "pgn/pgn_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "pgn/game_assembler.h"
#include "pgn/line_break.h"

namespace tavrik {

std::string oversized_game_message(size_t max_record_bytes) {
  return "game larger than " + describe_byte_bound(max_record_bytes);
}

std::optional<ReadError> read_pgn_stream(ByteSource& source, const PgnStreamOptions& options,
                                         PgnGameCallback on_game, void* context) {
  const std::optional<uint64_t> limit = options.limit;
  if (limit && *limit == 0) return std::nullopt;
  uint64_t handed_over = 0;
  auto hand_over = [&](const PgnGameText& game) {
    if (!on_game(context, game)) return false;
    ++handed_over;
    return !(limit && handed_over >= *limit);
  };
  const size_t max_line = std::max<size_t>(options.max_record_bytes, 1);

  // Bytes [begin, end) of the buffer are unread; no line break lies in [begin, scan).
  size_t capacity = options.read_size < 256 ? 256 : options.read_size;
  std::unique_ptr<char[]> buf(new char[capacity]);
  size_t begin = 0, end = 0, scan = 0;
  bool at_end = false;
  // A line longer than max_line is being passed over: its bytes are classified, not kept.
  bool long_line = false;
  PgnGameAssembler assembler(options.max_record_bytes);

  for (;;) {
    const LineBreak br = find_line_break(buf.get() + scan, buf.get() + end, at_end);
    if (br.next != nullptr) {
      const char* line_begin = buf.get() + begin;
      const std::string_view line(line_begin, static_cast<size_t>(br.line_end - line_begin));
      begin = scan = static_cast<size_t>(br.next - buf.get());
      if (long_line) {
        long_line = false;
        assembler.feed_long_line(line);
        if (!assembler.end_long_line(hand_over)) return std::nullopt;
      } else if (!assembler.feed(line, hand_over)) {
        return std::nullopt;
      }
      continue;
    }
    if (at_end) break;
    // No whole line left: keep the partial one at the front and read more behind it.
    if (begin > 0) {
      std::memmove(buf.get(), buf.get() + begin, end - begin);
      end -= begin;
      begin = 0;
    }
    if (long_line || end >= max_line) {
      // Past the bound: what is held goes to the classifier, all but a CR that may begin
      // a CR LF.
      const size_t keep = unsettled_tail(buf.get(), buf.get() + end);
      const std::string_view piece(buf.get(), end - keep);
      if (long_line) {
        assembler.feed_long_line(piece);
      } else {
        assembler.begin_long_line(piece);
        long_line = true;
      }
      if (keep != 0) buf[0] = buf[end - 1];
      end = keep;
    }
    scan = end - unsettled_tail(buf.get(), buf.get() + end);
    if (end == capacity) {
      // Never much beyond the bound: a line that long is passed over, not held.
      const size_t grown_capacity = std::max(std::min(capacity * 2, max_line + 1), end + 256);
      std::unique_ptr<char[]> grown(new char[grown_capacity]);
      std::memcpy(grown.get(), buf.get(), end);
      buf = std::move(grown);
      capacity = grown_capacity;
    }
    ReadResult r = source.read(buf.get() + end, std::min(capacity - end, std::max(options.read_size, size_t{1})));
    if (r.error) {
      if (r.error->code == EINTR) continue;
      return std::move(r.error);
    }
    if (r.size == 0) {
      at_end = true;
      continue;
    }
    end += r.size;
  }

  if (end > begin || long_line) {
    const std::string_view line(buf.get() + begin, end - begin);
    if (long_line) {
      assembler.feed_long_line(line);
      if (!assembler.end_long_line(hand_over)) return std::nullopt;
    } else if (!assembler.feed(line, hand_over)) {
      return std::nullopt;
    }
  }
  // An oversized game that no other game follows: nothing shows where reading could go on.
  if (assembler.has_content() && assembler.game().oversized) {
    return ReadError{0, oversized_game_message(options.max_record_bytes)};
  }
  assembler.finish(hand_over);
  return std::nullopt;
}

}  // namespace tavrik
