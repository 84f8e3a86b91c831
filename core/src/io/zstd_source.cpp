/*
 * Decompresses zstd data with no output buffer of its own. Each read refills the input buffer when
 * it is used up and runs the decoder straight into the caller's memory until some bytes come out.
 * Flags carry over between calls whether the decoder may hold output, whether a frame is open and
 * whether the input is over.
 */
#include "io/zstd_source.h"

#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

namespace tavrik::io {
namespace {

class ZstdStreamSource final : public ByteSource {
 public:
  ZstdStreamSource(Fd fd, ZSTD_DCtx* ctx) : fd_(std::move(fd)), ctx_(ctx), in_buf_(ZSTD_DStreamInSize()) {}
  ~ZstdStreamSource() override { ZSTD_freeDCtx(ctx_); }

  ReadResult read(char* buf, size_t n) override {
    if (latched_) return {0, latched_};
    if (finished_) return {0, std::nullopt};
    for (;;) {
      if (in_.pos == in_.size && !pending_flush_) {
        if (input_eof_) {
          // The file may end only between frames; an end inside one means its tail is missing.
          if (frame_open_) return latch({0, "incomplete frame"});
          finished_ = true;
          return {0, std::nullopt};
        }
        const SysResult<size_t> r = read_some(fd_.get(), in_buf_);
        if (!r.ok()) return latch({r.error, error_text(r.error)});
        if (r.value == 0) {
          input_eof_ = true;
          continue;
        }
        in_ = {in_buf_.data(), r.value, 0};
      }
      ZSTD_outBuffer out{buf, n, 0};
      const size_t in_before = in_.pos;
      const size_t ret = ZSTD_decompressStream(ctx_, &out, &in_);
      if (ZSTD_isError(ret)) return latch({0, ZSTD_getErrorName(ret)});
      // Past a frame's end a call that moves nothing still returns the next header's size
      // hint; only a call that made progress says whether a frame is open.
      if (ret == 0) {
        frame_open_ = false;
      } else if (in_.pos != in_before || out.pos > 0) {
        frame_open_ = true;
      }
      // A full `buf` may leave output inside the decoder, so the next call runs it again before it
      // reads more of the file. If nothing was left and the input is used up, that run moves no
      // bytes and clears the flag.
      pending_flush_ = out.pos == out.size;
      if (out.pos > 0) return {out.pos, std::nullopt};
    }
  }

 private:
  ReadResult latch(ReadError e) {
    latched_ = std::move(e);
    return {0, latched_};
  }

  Fd fd_;
  ZSTD_DCtx* ctx_;
  std::vector<uint8_t> in_buf_;
  ZSTD_inBuffer in_{nullptr, 0, 0};
  bool input_eof_ = false;
  bool frame_open_ = false;
  bool pending_flush_ = false;
  bool finished_ = false;
  std::optional<ReadError> latched_;
};

}  // namespace

Result<std::unique_ptr<ByteSource>> open_zstd_stream(Fd fd) {
  ZSTD_DCtx* ctx = ZSTD_createDCtx();
  if (!ctx) return Status::internal_error("cannot create a zstd decompression context");
  return std::unique_ptr<ByteSource>(new ZstdStreamSource(std::move(fd), ctx));
}

}  // namespace tavrik::io
