// Splits a PGN byte stream into games and hands each to a handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "base/record_limit.h"
#include "io/byte_source.h"
#include "pgn/pgn_game_text.h"

namespace tavrik {

struct PgnStreamOptions {
  std::optional<uint64_t> limit;  // games to hand over at most; none: all
  size_t read_size = 8192;        // bytes asked of the source per read
  // The most bytes a line, and a game (its tag and movetext lines, one byte per break),
  // may take. A larger game is handed over marked oversized, its movetext not kept, once
  // the next game begins; one that no further game follows is the read error
  // oversized_game_message() describes.
  size_t max_record_bytes = kMaxRecordBytes;
};

// "game larger than 1 GiB", for the given bound.
std::string oversized_game_message(size_t max_record_bytes);

// Returns false to stop reading.
using PgnGameCallback = bool (*)(void* context, const PgnGameText& game);

std::optional<ReadError> read_pgn_stream(ByteSource& source, const PgnStreamOptions& options,
                                         PgnGameCallback on_game, void* context);

// Reads games until the end of the input, the limit or a read error; handler(const
// PgnGameText&) is called once per game (its storage is reused afterwards); a handler that
// returns bool stops the reading by returning false. Lines end at
// LF, CR LF or a lone CR. A read error
// (other than an interrupted read, which is retried) is returned after the games completed
// before it were handed over; the game cut short by it is dropped. nullopt: no error.
template <typename Handler>
std::optional<ReadError> read_pgn_stream(ByteSource& source, const PgnStreamOptions& options,
                                         Handler&& handler) {
  auto thunk = [](void* context, const PgnGameText& game) -> bool {
    auto& handle = *static_cast<std::remove_reference_t<Handler>*>(context);
    if constexpr (std::is_same_v<decltype(handle(game)), bool>) {
      return handle(game);
    } else {
      handle(game);
      return true;
    }
  };
  return read_pgn_stream(source, options, thunk,
                         const_cast<void*>(static_cast<const void*>(std::addressof(handler))));
}

}  // namespace tavrik
