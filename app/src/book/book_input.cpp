/*
 * Opens a book's input and hands out its bytes, whether plain or zstd-compressed. open_book_input
 * picks the reader from the path's ending and the first bytes. Reading then takes two steps:
 * fill_buf exposes unread bytes, loading more when none are left, and consume moves past the ones
 * used. The shared read and read_until are built on those two calls. An empty view without an
 * error means the end of the input.
 */
#include "book/book_input.h"

#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "book/pzstd_reader.h"

namespace tavrik {

IoError os_error(int err) { return IoError{IoErrorKind::kOs, std::strerror(err)}; }

std::optional<IoError> BookInput::read(std::span<uint8_t> out, size_t& got) {
  got = 0;
  std::span<const uint8_t> view;
  if (auto err = fill_buf(view)) return err;
  got = std::min(out.size(), view.size());
  // At the end the view is empty and may have no data at all: memcpy takes no null.
  if (got > 0) std::memcpy(out.data(), view.data(), got);
  consume(got);
  return std::nullopt;
}

// Appends to out without clearing it, delimiter included. A last piece with no delimiter is
// returned as it is, and got == 0 without an error means the input has ended. On an error, bytes
// taken earlier in the call stay in out and are counted in got.
std::optional<IoError> BookInput::read_until(uint8_t delim, std::vector<uint8_t>& out, size_t& got,
                                             size_t max_bytes) {
  got = 0;
  for (;;) {
    std::span<const uint8_t> view;
    if (auto err = fill_buf(view)) return err;
    if (view.empty()) return std::nullopt;
    const void* hit = std::memchr(view.data(), delim, view.size());
    const size_t take = hit ? static_cast<const uint8_t*>(hit) - view.data() + 1 : view.size();
    // Checked before the copy, so one call never adds more than max_bytes to out.
    if (got + take > max_bytes) {
      return IoError{IoErrorKind::kInvalidData, "line larger than 1 GiB"};
    }
    out.insert(out.end(), view.begin(), view.begin() + take);
    got += take;
    consume(take);
    if (hit) return std::nullopt;
  }
}

namespace {

// read(2) retried on EINTR; the count, or -1 with errno set.
ssize_t read_fd(int fd, void* buf, size_t n) {
  for (;;) {
    const ssize_t r = ::read(fd, buf, n);
    if (r >= 0 || errno != EINTR) return r;
  }
}

// Owns one descriptor and closes it on every return path, until release hands it on and leaves -1,
// which the destructor ignores.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A file read through an 8 KiB buffer; a read at least as large as the buffer bypasses it
// when it is empty, so the chunk reader fills its 16 MiB buffer with few system calls.
class PlainInput final : public BookInput {
 public:
  explicit PlainInput(int fd) : fd_(fd) {}

  std::optional<IoError> fill_buf(std::span<const uint8_t>& view) override {
    if (pos_ == len_) {
      const ssize_t r = read_fd(fd_.get(), buf_, sizeof buf_);
      if (r < 0) {
        view = {};
        return os_error(errno);
      }
      pos_ = 0;
      len_ = static_cast<size_t>(r);
    }
    view = {buf_ + pos_, len_ - pos_};
    return std::nullopt;
  }

  void consume(size_t n) override { pos_ = std::min(pos_ + n, len_); }

  std::optional<IoError> read(std::span<uint8_t> out, size_t& got) override {
    // Only with nothing buffered may a read go straight to out; otherwise it would overtake bytes
    // still waiting in buf_.
    if (pos_ == len_ && out.size() >= sizeof buf_) {
      const ssize_t r = read_fd(fd_.get(), out.data(), out.size());
      got = 0;
      if (r < 0) return os_error(errno);
      got = static_cast<size_t>(r);
      return std::nullopt;
    }
    return BookInput::read(out, got);
  }

 private:
  FileHandle fd_;
  uint8_t buf_[8192];
  size_t pos_ = 0;
  size_t len_ = 0;
};

// One zstd stream (any number of frames, skippable ones passed over) decoded on the
// reading thread.
class ZstdStreamInput final : public BookInput {
 public:
  ZstdStreamInput(int fd, ZSTD_DCtx* ctx)
      : fd_(fd), ctx_(ctx), in_buf_(ZSTD_DStreamInSize()) {}
  ~ZstdStreamInput() override { ZSTD_freeDCtx(ctx_); }

  std::optional<IoError> fill_buf(std::span<const uint8_t>& view) override {
    view = {};
    // Once an error has been latched, every later call reports it again.
    if (latched_) return latched_;
    if (pos_ < len_) {
      view = {out_buf_ + pos_, len_ - pos_};
      return std::nullopt;
    }
    if (finished_) return std::nullopt;
    for (;;) {
      // More input is fetched only when the last block is used up and the decoder has no output to
      // hand over. A full output buffer may mean that more is held back, and that has to be
      // drained first.
      if (in_.pos == in_.size && !pending_flush_) {
        if (input_eof_) {
          // The end of the file is a proper end only between frames; inside one, the data was cut
          // short.
          if (frame_open_) return latch({IoErrorKind::kUnexpectedEof, "incomplete frame"});
          finished_ = true;
          return std::nullopt;
        }
        const ssize_t r = read_fd(fd_.get(), in_buf_.data(), in_buf_.size());
        if (r < 0) return latch(os_error(errno));
        if (r == 0) {
          input_eof_ = true;
          continue;
        }
        in_ = {in_buf_.data(), static_cast<size_t>(r), 0};
      }
      ZSTD_outBuffer out{out_buf_, sizeof out_buf_, 0};
      const size_t in_before = in_.pos;
      const size_t ret = ZSTD_decompressStream(ctx_, &out, &in_);
      if (ZSTD_isError(ret)) return latch({IoErrorKind::kOther, ZSTD_getErrorName(ret)});
      // Past a frame's end a call that moves nothing still returns the next header's size
      // hint; only a call that made progress says whether a frame is open.
      if (ret == 0) {
        frame_open_ = false;
      } else if (in_.pos != in_before || out.pos > 0) {
        frame_open_ = true;
      }
      pending_flush_ = out.pos == out.size;
      // A call can take input and produce nothing, as with a header. The loop then goes on,
      // because returning an empty view would signal the end.
      if (out.pos > 0) {
        pos_ = 0;
        len_ = out.pos;
        view = {out_buf_, len_};
        return std::nullopt;
      }
    }
  }

  void consume(size_t n) override { pos_ = std::min(pos_ + n, len_); }

 private:
  std::optional<IoError> latch(IoError e) {
    latched_ = std::move(e);
    return latched_;
  }

  FileHandle fd_;
  ZSTD_DCtx* ctx_;
  std::vector<uint8_t> in_buf_;
  ZSTD_inBuffer in_{nullptr, 0, 0};
  uint8_t out_buf_[8192];
  size_t pos_ = 0;
  size_t len_ = 0;
  bool input_eof_ = false;
  bool frame_open_ = false;
  bool pending_flush_ = false;
  bool finished_ = false;
  std::optional<IoError> latched_;
};

uint32_t load_le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

bool is_zst_path(const std::string& path) {
  // The size test keeps size() - 4 from wrapping on short paths. The match is case-sensitive, so
  // "a.ZST" is read as plain bytes.
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".zst") == 0;
}

size_t pzstd_decoder_count(size_t worker_count) {
  if (worker_count <= 1) return 1;
  // Half the workers, at most four: 3 gives 1, 8 gives 4, and 16 still gives 4.
  return std::min<size_t>(worker_count / 2, 4);
}

OpenBookInputResult open_book_input(const std::string& path, size_t worker_count) {
  int raw;
  do {
    raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) return os_error(errno);
  FileHandle fd(raw);

  if (!is_zst_path(path)) return std::unique_ptr<BookInput>(new PlainInput(fd.release()));

  uint8_t head[12];
  const ssize_t got = read_fd(fd.get(), head, sizeof head);
  if (got < 0) return os_error(errno);
  // The peek moved the file offset, and the stream decoder has to see the file from its first
  // byte. An input that cannot seek fails here.
  if (::lseek(fd.get(), 0, SEEK_SET) < 0) return os_error(errno);

  // A shorter read leaves part of head unset, so the length is tested first.
  if (got == 12 && load_le32(head) == kPzstdMagic && load_le32(head + 4) == 4) {
    return start_pzstd_reader(fd.release(), pzstd_decoder_count(worker_count));
  }
  ZSTD_DCtx* ctx = ZSTD_createDCtx();
  if (!ctx) return IoError{IoErrorKind::kOther, "cannot create a zstd decompression context"};
  return std::unique_ptr<BookInput>(new ZstdStreamInput(fd.release(), ctx));
}

}  // namespace tavrik
