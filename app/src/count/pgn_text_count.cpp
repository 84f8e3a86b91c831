#include "count/pgn_text_count.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "base/checked_worker.h"
#include "io/file.h"

#include "pgn/game_splitter.h"
#include "pgn/line_break.h"
#include "pgn/pgn_line.h"

namespace tavrik {

namespace {

// Counts the game starts of what `read` (as ::read: bytes, 0 at the end, -1 with errno)
// yields, through buf. skip_first: the first line's start is counted by someone else.
template <typename Read>
PgnTextCount count_lines(Read&& read, char* buf, size_t capacity, PgnGameSplitter& splitter,
                         std::optional<uint64_t> byte_budget, bool skip_first) {
  PgnTextCount result;
  size_t held = 0;     // bytes in buf not yet taken: at most a CR that may begin a CR LF
  bool first = true;   // the first read fills at least the byte-order mark's 3 bytes
  bool in_line = false;  // bytes of the current line have been taken
  const auto counted = [&](const PgnLineStep& step) {
    if (step.starts_game && !skip_first) ++result.games;
    skip_first = false;
  };
  const auto end_line = [&] {
    counted(splitter.end_long_line());
    in_line = false;
    return !(byte_budget && result.bytes_read >= *byte_budget);
  };
  for (;;) {
    size_t got = 0;
    bool at_end = false;
    do {
      const ssize_t n = read(buf + held + got, capacity - held - got);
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
    LineBreaks breaks(end, at_end);
    for (;;) {
      const LineBreak br = breaks.next(p);
      if (br.next == nullptr) break;
      std::string_view line(p, static_cast<size_t>(br.line_end - p));
      result.bytes_read += static_cast<uint64_t>(br.next - p);
      p = br.next;
      if (in_line) {
        splitter.feed_long_line(line);
        if (!end_line()) return result;
      } else {
        // Most lines lie whole in the buffer and are classified at once.
        counted(splitter.line(line));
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

}  // namespace

PgnTextCount count_pgn_text(int fd, std::optional<uint64_t> byte_budget) {
  char buf[8192];
  PgnGameSplitter splitter;
  return count_lines([fd](char* to, size_t n) { return ::read(fd, to, n); }, buf, sizeof buf, splitter, byte_budget,
                     false);
}

namespace {

// ::pread of [offset, stop) as a byte stream; no stop: on to the end of the file.
struct PartReader {
  int fd;
  uint64_t offset;
  std::optional<uint64_t> stop;

  ssize_t operator()(char* to, size_t n) {
    if (stop) n = static_cast<size_t>(std::min<uint64_t>(n, *stop - offset));
    if (n == 0) return 0;
    const ssize_t got = ::pread(fd, to, n, static_cast<off_t>(offset));
    if (got > 0) offset += static_cast<uint64_t>(got);
    return got;
  }
};

constexpr size_t kProbeBytes = 64 * 1024;

// Where a part may begin: the first line at or after `from` that is a strict tag pair
// (the state after such a line is the same whatever came before it), and where the line
// after it begins. Searched within kProbeBytes; none when not found there or unreadable.
struct PartStart {
  uint64_t line = 0;
  uint64_t next = 0;
};

std::optional<PartStart> find_part_start(int fd, uint64_t from, uint64_t size, std::vector<char>& probe) {
  // One byte before `from` tells whether a line begins there.
  const uint64_t base = from - 1;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(kProbeBytes, size - base));
  probe.resize(want);
  // A failed read leaves the bytes read before it.
  const size_t got =
      io::read_all_at(fd, base, {reinterpret_cast<uint8_t*>(probe.data()), want}).value;
  const char* const text = probe.data();
  const char* const end = text + got;
  const bool final = base + got >= size;
  // The first line start after text[0], the byte before `from`.
  const char* p = next_line_start(text, text + 1, end);
  LineBreaks breaks(end, final);
  while (p < end) {
    const LineBreak br = breaks.next(p);
    if (br.next == nullptr) return std::nullopt;
    if (is_strict_tag_pair(std::string_view(p, static_cast<size_t>(br.line_end - p)))) {
      return PartStart{base + static_cast<uint64_t>(p - text), base + static_cast<uint64_t>(br.next - text)};
    }
    p = br.next;
  }
  return std::nullopt;
}

}  // namespace

PgnCountSplit default_count_split() {
  PgnCountSplit split;
  split.threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16);
  return split;
}

PgnTextCount count_pgn_file(int fd, uint64_t size, const PgnCountSplit& split) {
  const uint64_t min_part = std::max<uint64_t>(split.min_part_bytes, 1);
  const size_t buffer_bytes = std::max<size_t>(split.buffer_bytes, 256);
  const uint64_t parts_wanted = std::min<uint64_t>(std::max<size_t>(split.threads, 1), size / min_part);

  // Parts [start_i, stop_i): each but the first begins at a strict tag-pair line, whose
  // game start the part before counts (its range runs through that line).
  struct Part {
    uint64_t start = 0;
    std::optional<uint64_t> stop;
    PgnTextCount count;
    std::unique_ptr<char[]> buffer;
  };
  std::vector<Part> parts(1);
  std::vector<char> probe;
  for (uint64_t i = 1; i < parts_wanted; ++i) {
    const uint64_t from = size * i / parts_wanted;
    if (from <= parts.back().start) continue;
    const std::optional<PartStart> at = find_part_start(fd, from, size, probe);
    if (!at || at->line <= parts.back().start) continue;
    parts.back().stop = at->next;
    parts.push_back(Part{at->line, std::nullopt, {}, nullptr});
  }

  const auto count_part = [fd, buffer_bytes](Part& part, bool first) {
    PgnGameSplitter splitter(first);
    if (!part.buffer) part.buffer.reset(new char[buffer_bytes]);
    part.count = count_lines(PartReader{fd, part.start, part.stop}, part.buffer.get(), buffer_bytes, splitter,
                             std::nullopt, !first);
  };
  std::vector<CheckedWorker> workers;
  std::vector<bool> started(parts.size(), false);
  for (size_t i = 1; i < parts.size(); ++i) {
    parts[i].buffer.reset(new char[buffer_bytes]);
    Result<CheckedWorker> worker = CheckedWorker::start([&count_part, &parts, i] { count_part(parts[i], false); });
    if (!worker.is_ok()) break;
    workers.push_back(std::move(*worker));
    started[i] = true;
  }
  count_part(parts[0], true);
  for (size_t i = 1; i <= workers.size(); ++i) {
    // A part whose thread did not run to its end is counted here again.
    if (!workers[i - 1].join("count thread panicked").is_ok()) started[i] = false;
  }
  PgnTextCount total;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 && !started[i]) count_part(parts[i], false);
    total.games += parts[i].count.games;
    // The first error in file order is the one reported; what follows it is not read.
    if (parts[i].count.read_error != 0) {
      total.read_error = parts[i].count.read_error;
      break;
    }
  }
  return total;
}

}  // namespace tavrik
