#include "pgn/pgn_stream.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "pgn/game_assembler.h"

namespace tavrik {

std::optional<ReadError> read_pgn_stream(ByteSource& source, const PgnStreamOptions& options,
                                         PgnGameCallback on_game, void* context) {
  const std::optional<uint64_t> limit = options.limit;
  if (limit && *limit == 0) return std::nullopt;
  uint64_t handed_over = 0;
  auto hand_over = [&](const PgnGameText& game) {
    on_game(context, game);
    ++handed_over;
    return !(limit && handed_over >= *limit);
  };

  // Bytes [begin, end) of the buffer are unread; no LF lies in [begin, scan).
  size_t capacity = options.read_size < 256 ? 256 : options.read_size;
  std::unique_ptr<char[]> buf(new char[capacity]);
  size_t begin = 0, end = 0, scan = 0;
  PgnGameAssembler assembler;

  for (;;) {
    const void* lf = std::memchr(buf.get() + scan, '\n', end - scan);
    if (lf != nullptr) {
      const size_t lf_at = static_cast<size_t>(static_cast<const char*>(lf) - buf.get());
      std::string_view line(buf.get() + begin, lf_at - begin);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      begin = scan = lf_at + 1;
      if (!assembler.feed(line, hand_over)) return std::nullopt;
      continue;
    }
    // No whole line left: keep the partial one at the front and read more behind it.
    if (begin > 0) {
      std::memmove(buf.get(), buf.get() + begin, end - begin);
      end -= begin;
      begin = 0;
    }
    scan = end;
    if (end == capacity) {
      std::unique_ptr<char[]> grown(new char[capacity * 2]);
      std::memcpy(grown.get(), buf.get(), end);
      buf = std::move(grown);
      capacity *= 2;
    }
    ReadResult r = source.read(buf.get() + end, capacity - end);
    if (r.error) {
      if (r.error->code == EINTR) continue;
      return std::move(r.error);
    }
    if (r.size == 0) break;
    end += r.size;
  }

  if (end > begin) {
    std::string_view line(buf.get() + begin, end - begin);
    if (line.back() == '\r') line.remove_suffix(1);
    if (!assembler.feed(line, hand_over)) return std::nullopt;
  }
  assembler.finish(hand_over);
  return std::nullopt;
}

}  // namespace tavrik
