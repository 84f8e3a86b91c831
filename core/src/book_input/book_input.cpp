/*
 * Hands out input bytes as views over a small buffer. fill_buf shows what is unread and consume
 * moves past it; read and read_until are built on that pair, and SourceInput supplies it for any
 * ByteSource. open_book_input picks the source by the file name and, for a .zst name, by the first
 * 12 bytes. The read position lives in the object and is not locked.
 */
#include "book_input/book_input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "io/fd_source.h"
#include "io/file.h"
#include "io/pzstd_source.h"
#include "io/zstd_source.h"

namespace tavrik {

Status BookInput::read(std::span<uint8_t> out, size_t& got) {
  got = 0;
  std::span<const uint8_t> view;
  if (Status err = fill_buf(view); !err.is_ok()) return err;
  got = std::min(out.size(), view.size());
  // At the end the view is empty and may have no data at all: memcpy takes no null.
  if (got > 0) std::memcpy(out.data(), view.data(), got);
  consume(got);
  return Status::ok();
}

Status BookInput::read_until(uint8_t delim, std::vector<uint8_t>& out, size_t& got,
                             size_t max_bytes) {
  got = 0;
  for (;;) {
    std::span<const uint8_t> view;
    if (Status err = fill_buf(view); !err.is_ok()) return err;
    if (view.empty()) return Status::ok();
    const void* hit = std::memchr(view.data(), delim, view.size());
    // The delimiter is taken along. Looking for ';' in "ab;cd", the hit is at offset 2 and take is
    // 3, so "cd" stays buffered for the next call.
    const size_t take = hit ? static_cast<const uint8_t*>(hit) - view.data() + 1 : view.size();
    // `got` counts what this call appended, not what `out` already held. Exactly max_bytes passes;
    // beyond that the current view is neither appended nor consumed.
    if (got + take > max_bytes) {
      return Status::input_error("line larger than 1 GiB");
    }
    out.insert(out.end(), view.begin(), view.begin() + take);
    got += take;
    consume(take);
    if (hit) return Status::ok();
  }
}

namespace {

// A byte source read through an 8 KiB buffer, reads interrupted by a signal retried; a
// read at least as large as the buffer bypasses it when it is empty, so the chunk reader
// fills its 16 MiB buffer with few calls.
class SourceInput final : public BookInput {
 public:
  explicit SourceInput(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}

  Status fill_buf(std::span<const uint8_t>& view) override {
    if (pos_ == len_) {
      size_t got = 0;
      if (Status err = read_source(buf_, sizeof buf_, got); !err.is_ok()) {
        view = {};
        return err;
      }
      pos_ = 0;
      len_ = got;
    }
    view = {buf_ + pos_, len_ - pos_};
    return Status::ok();
  }

  void consume(size_t n) override { pos_ = std::min(pos_ + n, len_); }

  Status read(std::span<uint8_t> out, size_t& got) override {
    // Going round the buffer while it holds unread bytes would deliver bytes out of order. With
    // 100 left, a 16 MiB read returns those 100 and the next one goes straight to the source.
    if (pos_ == len_ && out.size() >= sizeof buf_) return read_source(out.data(), out.size(), got);
    return BookInput::read(out, got);
  }

 private:
  Status read_source(uint8_t* dst, size_t n, size_t& got) {
    for (;;) {
      const ReadResult r = source_->read(reinterpret_cast<char*>(dst), n);
      got = r.size;
      if (!r.error) return Status::ok();
      if (r.error->code != EINTR) return Status::input_error(r.error->message);
    }
  }

  std::unique_ptr<ByteSource> source_;
  uint8_t buf_[8192];
  size_t pos_ = 0;
  size_t len_ = 0;
};

uint32_t load_le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

bool is_zst_path(const std::string& path) {
  // The length test comes first because size() - 4 would wrap around for a shorter name.
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".zst") == 0;
}

size_t pzstd_decoder_count(size_t worker_count) {
  if (worker_count <= 1) return 1;
  // 2 workers give 1 decoder, 5 give 2, and 8 or more give 4.
  return std::min<size_t>(worker_count / 2, 4);
}

Result<std::unique_ptr<BookInput>> open_book_input(const std::string& path, size_t worker_count) {
  io::SysResult<io::Fd> file = io::open_read(path);
  if (!file.ok()) return Status::input_error(io::error_text(file.error));
  io::Fd fd = std::move(file.value);
  auto input = [](std::unique_ptr<ByteSource> source) -> std::unique_ptr<BookInput> {
    return std::make_unique<SourceInput>(std::move(source));
  };

  if (!is_zst_path(path)) return input(std::make_unique<io::FdSource>(std::move(fd)));

  uint8_t head[12];
  const io::SysResult<size_t> got = io::read_all(fd.get(), head);
  if (!got.ok()) return Status::input_error(io::error_text(got.error));
  // The decoder must see the file from its first byte. A .zst input that cannot seek, such as a
  // pipe, fails here.
  if (::lseek(fd.get(), 0, SEEK_SET) < 0) return Status::input_error(io::error_text(errno));

  // A file shorter than 12 bytes goes to the single-stream decoder; testing the count first also
  // keeps unset bytes of `head` from being compared.
  if (got.value == 12 && load_le32(head) == io::kPzstdMagic && load_le32(head + 4) == 4) {
    Result<std::unique_ptr<ByteSource>> source =
        io::start_pzstd_source(std::move(fd), pzstd_decoder_count(worker_count));
    // A thread that cannot be started is an internal failure, not the input's.
    if (!source) return Status::internal_error(source.status().message());
    return input(std::move(*source));
  }
  Result<std::unique_ptr<ByteSource>> source = io::open_zstd_stream(std::move(fd));
  if (!source) return Status::input_error(source.status().message());
  return input(std::move(*source));
}

}  // namespace tavrik
