// The reader of the parallel book passes: cuts the input into chunks of whole games (about
// chunk_size bytes each) for the workers, honouring the game limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "book/book_input.h"
#include "io/byte_buffer.h"
#include "book/io_error.h"

namespace tavrik {

struct GameChunk {
  uint64_t sequence = 0;
  // Whole lines that begin at a game start (or the start of the input) and end right before
  // a game start (or at the end of the input).
  ByteBuffer bytes;
};

struct ChunkReaderConfig {
  std::optional<uint64_t> limit;  // game starts to send at most
  size_t chunk_size = size_t{1} << 24;
  // A buffer that must grow beyond this to hold one game is an input error.
  size_t max_buffer = BookInput::kMaxRecordBytes;
};

// Reads the input to its end (or the limit), handing each chunk to `send`, which returns
// false once nobody takes chunks any more (the reader then ends quietly). The read error,
// if one ends the input.
std::optional<IoError> read_game_chunks(BookInput& input, const ChunkReaderConfig& config,
                                        const std::function<bool(GameChunk&&)>& send);

}  // namespace tavrik
