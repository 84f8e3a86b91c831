#include "book/book_chunk_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "pgn/game_splitter.h"

namespace tavrik {
namespace {

// Offsets of the lines in bytes [0, end) at which a game starts, split with a fresh
// splitter.
void find_game_starts(const uint8_t* data, size_t end, bool strip_bom, std::vector<size_t>& starts) {
  starts.clear();
  PgnGameSplitter splitter(strip_bom);
  const char* const text = reinterpret_cast<const char*>(data);
  const char* line_begin = text;
  splitter.split(std::string_view(text, end), [&](std::string_view, const char* next, const PgnLineStep& step) {
    if (step.starts_game) starts.push_back(static_cast<size_t>(line_begin - text));
    line_begin = next;
    return true;
  });
}

}  // namespace

std::optional<IoError> read_game_chunks(BookInput& input, const ChunkReaderConfig& config,
                                        const std::function<bool(GameChunk&&)>& send) {
  const size_t chunk_size = std::max<size_t>(config.chunk_size, 1);
  uint64_t games_emitted = 0;
  uint64_t sequence = 0;
  bool strip_bom = true;
  ByteBuffer buf;
  size_t len = 0;
  size_t target = chunk_size;
  std::vector<size_t> starts;

  for (;;) {
    // Fill up to the target.
    bool last = false;
    if (buf.size() < target) buf.resize(target);
    while (len < target) {
      size_t got = 0;
      if (auto err = input.read(std::span<uint8_t>(buf.data() + len, target - len), got)) return err;
      if (got == 0) {
        last = true;
        break;
      }
      len += got;
    }
    if (last && len == 0) return std::nullopt;

    // Scan whole lines only, unless this is the end of the input.
    size_t scan_end = len;
    if (!last) {
      const char* const text = reinterpret_cast<const char*>(buf.data());
      scan_end = static_cast<size_t>(end_of_whole_lines(text, text + len) - text);
    }
    find_game_starts(buf.data(), scan_end, strip_bom, starts);

    size_t cut = last ? len : 0;
    if (!last && !starts.empty() && starts.back() != 0) cut = starts.back();
    uint64_t n = static_cast<uint64_t>(
        last ? starts.size() : std::lower_bound(starts.begin(), starts.end(), cut) - starts.begin());

    bool stopping = false;
    if (config.limit) {
      const uint64_t r = *config.limit - games_emitted;
      if (n > r || (n == r && !last)) {
        if (starts.size() > r) cut = starts[r];
        n = r;
        stopping = true;
      }
    }
    if (cut != 0) {
      games_emitted += n;
      strip_bom = false;
    }

    if (!last && !stopping && cut == 0) {
      // At most one game start, at offset 0: the game is longer than the buffer.
      if (target >= config.max_buffer) {
        return IoError{IoErrorKind::kInvalidData, "game larger than 1 GiB"};
      }
      target = std::min(target * 2, config.max_buffer);
      continue;
    }

    const size_t leftover = len - cut;
    if (cut != 0) {
      GameChunk chunk;
      chunk.sequence = sequence;
      ByteBuffer next;
      const size_t next_target = std::max(chunk_size, leftover + 1);
      if (!stopping && !last) {
        next.resize(next_target);
        std::memcpy(next.data(), buf.data() + cut, leftover);
      }
      buf.resize(cut);
      chunk.bytes = std::move(buf);
      buf = std::move(next);
      if (!send(std::move(chunk))) return std::nullopt;
      target = next_target;
    }
    if (stopping || last) return std::nullopt;
    len = leftover;
    ++sequence;
  }
}

}  // namespace tavrik
