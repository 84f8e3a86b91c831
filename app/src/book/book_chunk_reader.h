// The reader of the parallel book passes: reads the input into buffers of about
// chunk_size bytes and hands them out in pieces of whole games for the workers, honouring
// the game limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "book_input/book_input.h"
#include "io/byte_buffer.h"

namespace tavrik {

struct GameChunk {
  uint64_t sequence = 0;
  // Whole lines that begin at a game start (or the start of the input) and end right before
  // a game start (or at the end of the input): bytes [begin, end) of a read buffer that
  // other chunks share.
  std::shared_ptr<const ByteBuffer> buffer;
  size_t begin = 0;
  size_t end = 0;
  bool input_start = false;  // the first chunk: a byte-order mark on its first line goes

  std::string_view text() const {
    return {reinterpret_cast<const char*>(buffer->data()) + begin, end - begin};
  }
};

// Read buffers given back once their last chunk is done, so that the reader does not fault
// in fresh pages for every buffer; one pool can serve several passes.
class ChunkBufferPool : public std::enable_shared_from_this<ChunkBufferPool> {
 public:
  static std::shared_ptr<ChunkBufferPool> make(size_t chunk_size);

  // A buffer of at least `size` bytes.
  std::unique_ptr<ByteBuffer> take(size_t size);
  // Grows a buffer not yet shared, keeping its bytes.
  static void grow(ByteBuffer& buffer, size_t size);
  // The buffer, shared by the chunks cut from it; it comes back here after the last one.
  std::shared_ptr<const ByteBuffer> share(std::unique_ptr<ByteBuffer> buffer);

 private:
  explicit ChunkBufferPool(size_t keep_capacity) : keep_capacity_(keep_capacity) {}
  void give_back(std::unique_ptr<ByteBuffer> buffer);

  std::mutex mutex_;
  std::vector<std::unique_ptr<ByteBuffer>> free_;
  size_t keep_capacity_;  // larger buffers (grown for one huge game) are not kept
};

struct ChunkReaderConfig {
  std::optional<uint64_t> limit;  // game starts to send at most
  // Read buffer; it is read in steps and handed out in chunks of whole games of about a
  // sixteenth of it, as soon as they are read.
  size_t chunk_size = size_t{1} << 24;
  // A buffer that must grow beyond this to hold one game is an input error.
  size_t max_buffer = BookInput::kMaxRecordBytes;
  std::shared_ptr<ChunkBufferPool> pool;  // none: the reader makes its own
};

// Reads the input to its end (or the limit), handing each chunk to `send`, which returns
// false once nobody takes chunks any more (the reader then ends quietly). The read error,
// if one ends the input.
Status read_game_chunks(BookInput& input, const ChunkReaderConfig& config,
                        const std::function<bool(GameChunk&&)>& send);

}  // namespace tavrik
