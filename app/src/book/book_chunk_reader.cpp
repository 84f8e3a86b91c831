#include "book/book_chunk_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "io/mapped_bytes.h"
#include "pgn/game_splitter.h"

namespace tavrik {
namespace {

// Offsets of the lines in text at which a game starts, split with a fresh splitter.
void find_game_starts(std::string_view text, bool strip_bom, std::vector<size_t>& starts) {
  starts.clear();
  PgnGameSplitter splitter(strip_bom);
  const char* line_begin = text.data();
  splitter.split(text, [&](std::string_view, const char* next, const PgnLineStep& step) {
    if (step.starts_game) starts.push_back(static_cast<size_t>(line_begin - text.data()));
    line_begin = next;
    return true;
  });
}

// Chunk ends every `piece` bytes or so at the game starts of a full split, then `keep`.
void cuts_from_starts(const std::vector<size_t>& starts, size_t keep, size_t piece, std::vector<size_t>& cuts) {
  size_t from = 0;
  for (const size_t s : starts) {
    if (s >= keep) break;
    if (s >= from + piece) {
      cuts.push_back(s);
      from = s;
    }
  }
  cuts.push_back(keep);
}

// A fresh buffer's pages are faulted in by the first read; large pages make that a few
// faults instead of thousands.
void advise_large_pages(ByteBuffer& b) { io::advise_large_pages(b.data(), b.capacity()); }

constexpr size_t kKeptBuffers = 6;
// Searches for a chunk end that found none in a whole piece of text; past this many in
// one buffer the rest of it waits until the buffer is full, so that text without strict
// tag pairs is not searched again at every step.
constexpr int kMaxFailedSearches = 4;

}  // namespace

std::shared_ptr<ChunkBufferPool> ChunkBufferPool::make(size_t chunk_size) {
  return std::shared_ptr<ChunkBufferPool>(new ChunkBufferPool(2 * std::max<size_t>(chunk_size, 1)));
}

std::unique_ptr<ByteBuffer> ChunkBufferPool::take(size_t size) {
  std::unique_ptr<ByteBuffer> b;
  {
    std::lock_guard lock(mutex_);
    if (!free_.empty()) {
      b = std::move(free_.back());
      free_.pop_back();
    }
  }
  if (!b) b = std::make_unique<ByteBuffer>();
  grow(*b, size);
  return b;
}

void ChunkBufferPool::grow(ByteBuffer& buffer, size_t size) {
  if (buffer.size() >= size) return;
  const size_t had = buffer.capacity();
  buffer.resize(size);
  if (buffer.capacity() != had) advise_large_pages(buffer);
}

std::shared_ptr<const ByteBuffer> ChunkBufferPool::share(std::unique_ptr<ByteBuffer> buffer) {
  return std::shared_ptr<const ByteBuffer>(buffer.release(), [pool = shared_from_this()](const ByteBuffer* b) {
    pool->give_back(std::unique_ptr<ByteBuffer>(const_cast<ByteBuffer*>(b)));
  });
}

void ChunkBufferPool::give_back(std::unique_ptr<ByteBuffer> buffer) {
  if (buffer->capacity() > keep_capacity_) return;
  std::lock_guard lock(mutex_);
  if (free_.size() < kKeptBuffers) free_.push_back(std::move(buffer));
}

Status read_game_chunks(BookInput& input, const ChunkReaderConfig& config,
                        const std::function<bool(GameChunk&&)>& send) {
  const size_t chunk_size = std::max<size_t>(config.chunk_size, 1);
  const size_t piece = std::max<size_t>(chunk_size / 16, 1);
  // Near a buffer's end the last game start is looked for this far back first, so that
  // little is carried over to the next buffer.
  const size_t tail = std::max<size_t>(chunk_size / 256, 1);
  const std::shared_ptr<ChunkBufferPool> pool = config.pool ? config.pool : ChunkBufferPool::make(chunk_size);

  uint64_t games_emitted = 0;
  uint64_t sequence = 0;
  bool input_start = true;  // no chunk sent yet
  size_t target = chunk_size;
  // The buffer being filled is shared from the start; only the reader writes it, past
  // the bytes of the chunks it has sent.
  std::unique_ptr<ByteBuffer> owned = pool->take(target);
  ByteBuffer* raw = owned.get();
  std::shared_ptr<const ByteBuffer> shared = pool->share(std::move(owned));
  size_t len = 0;   // bytes held
  size_t pos = 0;   // where the bytes not yet sent begin: a game start
  int failed = 0;   // failed searches in this buffer
  std::vector<size_t> starts;
  std::vector<size_t> cuts;

  auto send_chunk = [&](size_t begin, size_t end) {
    GameChunk chunk;
    chunk.sequence = sequence++;
    chunk.buffer = shared;
    chunk.begin = begin;
    chunk.end = end;
    chunk.input_start = input_start;
    input_start = false;
    return send(std::move(chunk));
  };

  for (;;) {
    // One read step.
    size_t got = 0;
    if (Status err =
            input.read(std::span<uint8_t>(raw->data() + len, std::min(piece, target - len)), got);
        !err.is_ok()) {
      return err;
    }
    const bool last = got == 0;
    len += got;
    const char* const text = reinterpret_cast<const char*>(raw->data());
    // Whole lines only, unless this is the end of the input.
    const size_t scan_end = last ? len : static_cast<size_t>(end_of_whole_lines(text, text + len) - text);
    const std::string_view whole(text, scan_end);

    // Without a limit, chunks go out as soon as they are read. Only the lines around each
    // cut are split: from a strict tag pair on, where games begin no longer depends on
    // earlier lines.
    if (!config.limit) {
      while (failed < kMaxFailedSearches && pos + 2 * piece <= scan_end) {
        const size_t g = find_sure_game_start(whole, pos + piece);
        if (g == std::string_view::npos) {
          ++failed;
          break;
        }
        if (!send_chunk(pos, g)) return Status::ok();
        pos = g;
      }
    }
    if (!last && len < target) continue;

    // The buffer is full, or the input ended: what of it goes out, in which chunks.
    cuts.clear();
    uint64_t games = 0;
    bool stopping = false;
    if (config.limit) {
      // Games are counted, so every line is split.
      find_game_starts(whole, input_start, starts);
      size_t keep = last ? len : 0;
      if (!last && !starts.empty() && starts.back() != 0) keep = starts.back();
      uint64_t n = static_cast<uint64_t>(
          last ? starts.size() : std::lower_bound(starts.begin(), starts.end(), keep) - starts.begin());
      const uint64_t r = *config.limit - games_emitted;
      if (n > r || (n == r && !last)) {
        if (starts.size() > r) keep = starts[r];
        n = r;
        stopping = true;
      }
      games = n;
      if (keep != 0) cuts_from_starts(starts, keep, piece, cuts);
    } else if (last) {
      if (pos < len) cuts.push_back(len);
    } else {
      size_t g = std::string_view::npos;
      if (scan_end > pos + tail) g = find_sure_game_start(whole, scan_end - tail);
      if (g == std::string_view::npos) g = find_sure_game_start(whole, pos + 1);
      if (g != std::string_view::npos) {
        cuts.push_back(g);
      } else if (pos == 0) {
        // No strict tag pair to go by (games without tags, or one long game): every line
        // is split.
        find_game_starts(whole, input_start, starts);
        if (!starts.empty() && starts.back() != 0) cuts_from_starts(starts, starts.back(), piece, cuts);
      }
    }

    if (cuts.empty() && pos == 0 && !last && !stopping) {
      // At most one game start, at offset 0: the game is longer than the buffer, which
      // nobody else holds yet.
      if (target >= config.max_buffer) {
        return Status::input_error("game larger than 1 GiB");
      }
      target = std::min(target * 2, config.max_buffer);
      ChunkBufferPool::grow(*raw, target);
      continue;
    }
    games_emitted += games;
    for (const size_t end : cuts) {
      if (!send_chunk(pos, end)) return Status::ok();
      pos = end;
    }
    if (stopping || last) return Status::ok();

    // What follows the last chunk goes to the front of the next buffer.
    const size_t leftover = len - pos;
    target = std::max(chunk_size, leftover + 1);
    owned = pool->take(target);
    std::memcpy(owned->data(), raw->data() + pos, leftover);
    raw = owned.get();
    shared = pool->share(std::move(owned));
    len = leftover;
    pos = 0;
    failed = 0;
  }
}

}  // namespace tavrik
