#include "io/pzstd_source.h"

#include <unistd.h>
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getFrameHeader
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "base/byte_reader.h"
#include "base/channel.h"
#include "base/checked_worker.h"
#include "base/record_limit.h"
#include "io/byte_buffer.h"
#include "io/file.h"
#include "io/mapped_bytes.h"

namespace tavrik::io {
namespace {

struct PzstdFrame {
  uint64_t seq = 0;
  MappedBytes bytes;
};

struct PzstdBlock {
  enum class Kind : uint8_t { kData, kEnd, kError };
  uint64_t seq = 0;
  Kind kind = Kind::kData;
  MappedBytes data;
  ReadError error;
};

PzstdBlock error_block(uint64_t seq, ReadError e) {
  PzstdBlock b;
  b.seq = seq;
  b.kind = PzstdBlock::Kind::kError;
  b.error = std::move(e);
  return b;
}

ReadError os_error(int err) { return ReadError{err, error_text(err)}; }

// Sequential reads of the file through a 1 MiB buffer.
class FrameFile {
 public:
  explicit FrameFile(Fd fd) : fd_(std::move(fd)), buf_(1 << 20) {
    const SysResult<FileStatus> st = status(fd_.get());
    if (st.ok() && st.value.type == FileType::regular) size_ = st.value.size;
  }
  FrameFile(const FrameFile&) = delete;
  FrameFile& operator=(const FrameFile&) = delete;

  // Reads up to n bytes into dst; `got` < n only at end of file.
  std::optional<ReadError> read_full(uint8_t* dst, size_t n, size_t& got) {
    got = 0;
    while (got < n) {
      if (pos_ < len_) {
        const size_t k = std::min(n - got, len_ - pos_);
        std::memcpy(dst + got, buf_.data() + pos_, k);
        pos_ += k;
        got += k;
        continue;
      }
      // Large remainders go straight into the destination.
      const bool direct = n - got >= buf_.size();
      uint8_t* target = direct ? dst + got : buf_.data();
      const size_t want = direct ? n - got : buf_.size();
      const SysResult<size_t> r = read_some(fd_.get(), {target, want});
      if (!r.ok()) return os_error(r.error);
      if (r.value == 0) return std::nullopt;
      offset_ += r.value;
      if (direct) {
        got += r.value;
      } else {
        pos_ = 0;
        len_ = r.value;
      }
    }
    return std::nullopt;
  }

  // Bytes of the file not yet handed out, when the file's size is known.
  std::optional<uint64_t> remaining() const {
    if (!size_) return std::nullopt;
    // offset_ counts what was read from the file, so bytes still waiting in the buffer are taken
    // off. A 5,000-byte file read whole into the buffer, with a 12-byte header handed out, gives
    // 5,000 - 4,988 = 12 consumed and 4,988 remaining.
    const uint64_t consumed = offset_ - (len_ - pos_);
    return *size_ > consumed ? *size_ - consumed : 0;
  }

 private:
  Fd fd_;
  ByteBuffer buf_;
  size_t pos_ = 0;
  size_t len_ = 0;
  uint64_t offset_ = 0;
  std::optional<uint64_t> size_;
};

void read_pzstd_frames(Fd fd, Sender<PzstdFrame> frames, Sender<PzstdBlock> blocks) {
  FrameFile file(std::move(fd));
  for (uint64_t seq = 0;; ++seq) {
    uint8_t head[12];
    size_t got;
    if (auto err = file.read_full(head, sizeof head, got)) {
      blocks.send(error_block(seq, std::move(*err)));
      return;
    }
    if (got == 0) {
      PzstdBlock end;
      end.seq = seq;
      end.kind = PzstdBlock::Kind::kEnd;
      blocks.send(std::move(end));
      return;
    }
    if (got < sizeof head) {
      blocks.send(error_block(seq, {0, "truncated pzstd frame header"}));
      return;
    }
    if (bytes::le32(head) != kPzstdMagic || bytes::le32(head + 4) != 4) {
      blocks.send(error_block(seq, {0, "expected a pzstd size frame"}));
      return;
    }
    const uint32_t n = bytes::le32(head + 8);
    // The declared size is checked before anything is allocated for it.
    const auto left = file.remaining();
    if (left && n > *left) {
      blocks.send(error_block(seq, {0, "failed to fill whole buffer"}));
      return;
    }
    if (n > kMaxRecordBytes) {
      blocks.send(error_block(seq, {0, "pzstd frame larger than 1 GiB"}));
      return;
    }
    PzstdFrame frame;
    frame.seq = seq;
    if (!frame.bytes.reserve(n)) {
      blocks.send(error_block(seq, {0, "out of memory reading a pzstd frame"}));
      return;
    }
    frame.bytes.set_size(n);
    if (auto err = file.read_full(frame.bytes.data(), n, got)) {
      blocks.send(error_block(seq, std::move(*err)));
      return;
    }
    if (got < n) {
      blocks.send(error_block(seq, {0, "failed to fill whole buffer"}));
      return;
    }
    if (!frames.send(std::move(frame))) return;  // every decoder is gone
  }
}

// Whether the stream decoder would take every frame of `in` as far as their windows go:
// the one-call decoder has no window limit of its own.
bool windows_fit_stream(const MappedBytes& in) {
  size_t at = 0;
  while (at < in.size()) {
    ZSTD_frameHeader h;
    if (ZSTD_getFrameHeader(&h, in.data() + at, in.size() - at) != 0) return false;
    if (h.frameType != ZSTD_skippableFrame &&
        h.windowSize > (uint64_t{1} << ZSTD_WINDOWLOG_LIMIT_DEFAULT)) {
      return false;
    }
    const size_t n = ZSTD_findFrameCompressedSize(in.data() + at, in.size() - at);
    if (ZSTD_isError(n) || n == 0) return false;
    at += n;
  }
  return true;
}

// Decodes all of `in` (one or more concatenated zstd frames) into `out`. `expect`: the
// decoded size to make room for when the frame states none (the last frame's size).
std::optional<ReadError> decode_frame(ZSTD_DCtx* ctx, const MappedBytes& in, size_t expect,
                                      MappedBytes& out) {
  out.clear();
  if (in.empty()) return std::nullopt;
  ZSTD_DCtx_reset(ctx, ZSTD_reset_session_only);
  size_t cap = std::max<size_t>({in.size() * 4, expect + 8192, 64 * 1024});
  const unsigned long long hint = ZSTD_getFrameContentSize(in.data(), in.size());
  if (hint != ZSTD_CONTENTSIZE_UNKNOWN && hint != ZSTD_CONTENTSIZE_ERROR &&
      hint <= kMaxRecordBytes) {
    cap = std::max<size_t>(static_cast<size_t>(hint) + 1, 8192);
  }
  cap = std::min(cap, kMaxRecordBytes + 1);
  const ReadError no_memory{0, "out of memory decoding a pzstd frame"};
  // Most frames fit in a generous guess (room never written costs only address space) and
  // then decode in one call straight into it: no streaming window to allocate and fault in.
  if (windows_fit_stream(in)) {
    if (!out.reserve(std::min(std::max(cap, in.size() * 16), kMaxRecordBytes + 1)))
      return no_memory;
    const size_t whole = ZSTD_decompressDCtx(ctx, out.data(), out.capacity(), in.data(), in.size());
    if (!ZSTD_isError(whole) && whole <= kMaxRecordBytes) {
      out.set_size(whole);
      return std::nullopt;
    }
  }
  // Too large for the guess, or corrupt: the stream decoder grows the room or says why.
  ZSTD_DCtx_reset(ctx, ZSTD_reset_session_only);
  if (!out.reserve(cap)) return no_memory;
  size_t len = 0;
  ZSTD_inBuffer src{in.data(), in.size(), 0};
  size_t ret = 0;
  for (;;) {
    if (out.capacity() - len < 8192) {
      if (out.capacity() > kMaxRecordBytes) {
        return ReadError{0, "decoded pzstd frame larger than 1 GiB"};
      }
      if (!out.reserve(std::min(out.capacity() * 2, kMaxRecordBytes + 8192))) return no_memory;
    }
    ZSTD_outBuffer dst{out.data() + len, out.capacity() - len, 0};
    ret = ZSTD_decompressStream(ctx, &dst, &src);
    if (ZSTD_isError(ret)) return ReadError{0, ZSTD_getErrorName(ret)};
    len += dst.pos;
    out.set_size(len);
    if (len > kMaxRecordBytes) {
      return ReadError{0, "decoded pzstd frame larger than 1 GiB"};
    }
    // 0 once the last frame is decoded and flushed: another call would only return the
    // next header's size hint, which is no open frame.
    if (src.pos == src.size && (ret == 0 || dst.pos < dst.size)) break;
  }
  if (ret != 0) return ReadError{0, "incomplete frame"};
  return std::nullopt;
}

void decode_pzstd_frames(Receiver<PzstdFrame> frames, Sender<PzstdBlock> blocks) {
  ZSTD_DCtx* ctx = ZSTD_createDCtx();
  struct FreeCtx {
    ZSTD_DCtx* c;
    ~FreeCtx() { ZSTD_freeDCtx(c); }
  } free_ctx{ctx};
  size_t last_size = 0;  // frames of one file mostly decode to the same size
  while (auto frame = frames.receive()) {
    PzstdBlock block;
    block.seq = frame->seq;
    std::optional<ReadError> err;
    if (!ctx) {
      err = ReadError{0, "cannot create a zstd decompression context"};
    } else {
      err = decode_frame(ctx, frame->bytes, last_size, block.data);
      last_size = block.data.size();
    }
    frame->bytes = MappedBytes();
    if (err) block = error_block(frame->seq, std::move(*err));
    if (!blocks.send(std::move(block))) return;  // the consumer is gone
  }
}

class PzstdReader final : public ByteSource {
 public:
  explicit PzstdReader(Receiver<PzstdBlock> blocks) : blocks_(std::move(blocks)) {}

  ~PzstdReader() override {
    // With the consumer end gone every decoder stops at its next delivery, and the frame
    // reader once no decoder is left.
    blocks_.close();
    parked_.clear();
    threads_.clear();  // joins them
  }

  void adopt(CheckedWorker t) { threads_.push_back(std::move(t)); }

  ReadResult read(char* buf, size_t n) override {
    if (latched_) return {0, latched_};
    for (;;) {
      if (pos_ < current_.size() || done_) {
        const size_t take = std::min(n, current_.size() - pos_);
        if (take > 0) std::memcpy(buf, current_.data() + pos_, take);
        pos_ += take;
        return {take, std::nullopt};
      }
      auto it = parked_.find(next_seq_);
      if (it != parked_.end()) {
        PzstdBlock block = std::move(it->second);
        parked_.erase(it);
        switch (block.kind) {
          case PzstdBlock::Kind::kData:
            current_ = std::move(block.data);
            pos_ = 0;
            ++next_seq_;
            continue;
          case PzstdBlock::Kind::kEnd:
            current_.clear();
            pos_ = 0;
            done_ = true;
            return {0, std::nullopt};
          case PzstdBlock::Kind::kError:
            latched_ = std::move(block.error);
            return {0, latched_};
        }
      }
      auto block = blocks_.receive();
      if (!block) {
        latched_ = ReadError{0, "pzstd decoder stopped before the end of input"};
        return {0, latched_};
      }
      const uint64_t seq = block->seq;
      parked_.insert_or_assign(seq, std::move(*block));
    }
  }

 private:
  Receiver<PzstdBlock> blocks_;
  std::vector<CheckedWorker> threads_;
  MappedBytes current_;
  size_t pos_ = 0;
  uint64_t next_seq_ = 0;
  std::map<uint64_t, PzstdBlock> parked_;
  bool done_ = false;
  std::optional<ReadError> latched_;
};

}  // namespace

Result<std::unique_ptr<ByteSource>> start_pzstd_source(Fd fd, size_t decoders) {
  // With 0 decoders nobody would empty the frame channel.
  decoders = std::max<size_t>(decoders, 1);
  auto [frame_tx, frame_rx] = make_channel<PzstdFrame>(2 * decoders);
  auto [block_tx, block_rx] = make_channel<PzstdBlock>(2 * decoders);
  auto reader = std::make_unique<PzstdReader>(std::move(block_rx));

  // A failure in a thread drops its channel ends; the consumer then reports that the
  // decoders stopped before the end of input, so the workers' own outcome is not asked for.
  Result<CheckedWorker> frame_reader =
      CheckedWorker::start([fd = std::move(fd), frames = std::move(frame_tx), blocks = block_tx]() mutable {
        read_pzstd_frames(std::move(fd), std::move(frames), std::move(blocks));
      });
  if (!frame_reader) return Status::internal_error("failed to spawn thread");
  reader->adopt(std::move(*frame_reader));
  // Every decoder gets copies of both channel ends. The function's own copies go when it returns,
  // and frame_tx was moved into the frame reader, so the decoders' receive() runs dry once that
  // thread ends.
  for (size_t i = 0; i < decoders; ++i) {
    Result<CheckedWorker> decoder = CheckedWorker::start([frames = frame_rx, blocks = block_tx]() mutable {
      decode_pzstd_frames(std::move(frames), std::move(blocks));
    });
    if (!decoder) return Status::internal_error("failed to spawn thread");
    reader->adopt(std::move(*decoder));
  }
  return std::unique_ptr<ByteSource>(std::move(reader));
}

}  // namespace tavrik::io
