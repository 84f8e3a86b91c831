// One pass of the parallel book build: a reader thread cuts the input into chunks of
// whole games, worker threads visit the games. A failed thread ends the run as an
// internal failure when it is joined; no thread is left waiting on a channel whose other
// side is gone (each end closes with its thread).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/status.h"
#include "book/book_chunk_reader.h"
#include "book_input/book_input.h"
#include "book/book_visitors.h"
#include "book/book_game_reader.h"
#include "book_input/reader_and_workers.h"

namespace tavrik {

// visit(const BookGame&, State&) runs on the workers, each with its own State. The
// workers' states in start order, or once every thread has ended the read error (an input
// error) or a failed thread (an internal error).
template <typename State, typename Visit>
Result<std::vector<State>> run_book_pass(std::unique_ptr<BookInput> input, size_t workers,
                                                        const ChunkReaderConfig& config, const BookFilterSettings& filter,
                                                        Visit&& visit) {
  workers = workers == 0 ? 1 : workers;
  // The per-worker slots come first; nothing runs yet when they cannot be had.
  std::vector<State> states;
  if (Status s = reserve_thread_slots(states, workers); !s) return s;
  auto [tx, rx] = make_channel<GameChunk>(2 * workers);

  // Closing the sending end lets the workers finish; dropping the input stops a pzstd
  // input's threads. Both happen when the reader's body ends, also when it throws.
  std::optional<IoError> error;
  auto read = [&error, &config, input = std::move(input), tx = std::move(tx)]() mutable {
    error = read_game_chunks(*input, config, [&tx](GameChunk&& chunk) { return tx.send(std::move(chunk)); });
    tx.close();
    input.reset();
  };
  Status ran = run_reader_and_workers(workers, std::move(read), std::move(rx), [&](size_t i, Receiver<GameChunk>& chunks) {
    BookGameReader games(filter.min_elo, filter.min_base_seconds);
    while (auto chunk = chunks.receive()) {
      games.read_chunk(
          chunk->text(),
          [&](const BookGame& game) {
            visit(game, states[i]);
            return true;
          },
          chunk->input_start);
    }
  });
  if (!ran) return ran;
  if (error) return input_status(*error);
  return states;
}

}  // namespace tavrik
