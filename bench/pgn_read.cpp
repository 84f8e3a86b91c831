// Throughput of the PGN text reader: read_pgn_stream + walk_movetext with a handler that
// only counts, on one thread.
// Usage: bench_pgn_read FILE [--read-size BYTES] [--skip-comments]
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pgn/movetext.h"
#include "pgn/pgn_stream.h"

namespace {

// Measures how fast a PGN file is read and its movetext walked. FdSource feeds raw bytes to
// read_pgn_stream, whose callback passes each game's movetext to walk_movetext, which reports to a
// single Counter. The counter and the byte total build up over the whole run, and main divides
// them by the elapsed time. The descriptor is only borrowed here: main opens it and closes it
// after the stream ends.
class FdSource : public tavrik::ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  uint64_t bytes = 0;
  tavrik::ReadResult read(char* buf, size_t n) override {
    const ssize_t r = ::read(fd_, buf, n);
    // A failed read returns -1, so it must leave before the cast below, which would turn it into a
    // huge byte count. The braces evaluate left to right, so errno is saved before strerror runs.
    if (r < 0) return {0, tavrik::ReadError{errno, std::strerror(errno)}};
    bytes += static_cast<uint64_t>(r);
    return {static_cast<size_t>(r), std::nullopt};
  }

 private:
  int fd_;
};

struct Counter : tavrik::MovetextHandler {
  bool comments = true;
  uint64_t moves = 0, nags = 0, comment_bytes = 0;
  bool wants_comments() const { return comments; }
  void on_comment(std::string_view text, bool) { comment_bytes += text.size(); }
  void on_nag(uint8_t) { ++nags; }
  bool on_move(std::string_view, uint32_t) {
    ++moves;
    return true;
  }
  // Null moves count towards the same total as ordinary ones.
  void on_null_move(uint32_t) { ++moves; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [--read-size BYTES] [--skip-comments]\n", argv[0]);
    return 2;
  }
  size_t read_size = 1 << 16;
  bool comments = true;
  for (int i = 2; i < argc; ++i) {
    // The value is taken only if another argument follows, and ++i steps over it so that it is not
    // parsed as an option.
    if (std::strcmp(argv[i], "--read-size") == 0 && i + 1 < argc) {
      read_size = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--skip-comments") == 0) {
      comments = false;
    }
  }
  const int fd = ::open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::fprintf(stderr, "cannot open %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  FdSource source(fd);
  Counter counter;
  counter.comments = comments;
  // Declared outside the callback so that one string serves every game.
  std::string scratch;
  uint64_t games = 0, tags = 0;
  const auto start = std::chrono::steady_clock::now();
  const auto err = tavrik::read_pgn_stream(source, tavrik::PgnStreamOptions{std::nullopt, read_size},
                                           [&](const tavrik::PgnGameText& game) {
                                             ++games;
                                             tags += game.tags.size();
                                             tavrik::walk_movetext(game.movetext, counter, scratch);
                                           });
  // Taken before the close and the printing, so the time covers file reads and parsing alone.
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(fd);
  if (err) {
    std::fprintf(stderr, "read error: %s\n", err->message.c_str());
    return 1;
  }
  std::printf("read_pgn_stream + walk_movetext (read size %zu, comments %s): %llu bytes, %llu games, "
              "%llu tags, %llu moves in %.3f s\n",
              read_size, comments ? "decoded" : "skipped", static_cast<unsigned long long>(source.bytes),
              static_cast<unsigned long long>(games), static_cast<unsigned long long>(tags),
              static_cast<unsigned long long>(counter.moves), secs);
  // A megabyte is 1e6 bytes here: 50,000,000 bytes in 0.5 s print as 100.0 MB/s.
  std::printf("  %.1f MB/s, %.0f games/s\n", static_cast<double>(source.bytes) / 1e6 / secs,
              static_cast<double>(games) / secs);
  return 0;
}
