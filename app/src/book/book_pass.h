// One pass of the parallel book build: a reader thread cuts the input into chunks of
// whole games, worker threads visit the games. A failed thread ends the run as an
// internal failure when it is joined; no thread is left waiting on a channel whose other
// side is gone (each end closes with its thread).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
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

// The chunks of a pass, kept so that the next pass can visit the same games without
// reading the input again, as long as they come to at most `budget` bytes in all; past
// it the record is dropped and stays empty.
struct ChunkRecord {
  size_t budget = 0;
  size_t bytes = 0;
  bool overflowed = false;
  std::vector<GameChunk> chunks;

  // Whether the record holds every chunk of a finished pass.
  bool usable() const { return !overflowed; }
  void keep(const GameChunk& chunk) {
    if (overflowed) return;
    bytes += chunk.end - chunk.begin;
    if (bytes > budget) {
      overflowed = true;
      std::vector<GameChunk>().swap(chunks);
      return;
    }
    chunks.push_back(chunk);
  }
};

// read(send) runs on the reader thread: it hands chunks to send (false once no worker
// takes any) and returns the read error, if any. visit(const BookGame&, State&) runs on
// the workers, each with its own State. The workers' states in start order, or once every
// thread has ended the read error (an input error) or a failed thread (an internal error).
template <typename State, typename Read, typename Visit>
Result<std::vector<State>> run_chunk_pass(size_t workers, const BookFilterSettings& filter,
                                          Read&& read, Visit&& visit) {
  workers = workers == 0 ? 1 : workers;
  // The per-worker slots come first; nothing runs yet when they cannot be had.
  std::vector<State> states;
  if (Status s = reserve_thread_slots(states, workers); !s) return s;
  auto [tx, rx] = make_channel<GameChunk>(2 * workers);

  // Closing the sending end lets the workers finish; then `read` goes, and with it what it
  // owns (a pzstd input's threads stop). Both happen when the reader's body ends, also
  // when it throws.
  Status error;
  auto reader = [&error, read = std::optional<std::decay_t<Read>>(std::forward<Read>(read)),
                 tx = std::move(tx)]() mutable {
    error = (*read)([&tx](GameChunk&& chunk) { return tx.send(std::move(chunk)); });
    tx.close();
    read.reset();
  };
  Status ran = run_reader_and_workers(
      workers, std::move(reader), std::move(rx), [&](size_t i, Receiver<GameChunk>& chunks) {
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
  if (!error.is_ok()) return error;
  return states;
}

// A pass over the input; its chunks also go to `record` when one is given.
template <typename State, typename Visit>
Result<std::vector<State>> run_book_pass(std::unique_ptr<BookInput> input, size_t workers,
                                         const ChunkReaderConfig& config,
                                         const BookFilterSettings& filter, Visit&& visit,
                                         ChunkRecord* record = nullptr) {
  auto read = [&config, record,
               input = std::move(input)](const std::function<bool(GameChunk &&)>& send) {
    if (!record) return read_game_chunks(*input, config, send);
    return read_game_chunks(*input, config, [&](GameChunk&& chunk) {
      record->keep(chunk);
      return send(std::move(chunk));
    });
  };
  return run_chunk_pass<State>(workers, filter, std::move(read), std::forward<Visit>(visit));
}

// A pass over the chunks a finished pass recorded: the same games, in the same chunks.
template <typename State, typename Visit>
Result<std::vector<State>> replay_book_pass(const ChunkRecord& record, size_t workers,
                                            const BookFilterSettings& filter, Visit&& visit) {
  auto read = [&record](const std::function<bool(GameChunk &&)>& send) -> Status {
    for (const GameChunk& chunk : record.chunks) {
      if (!send(GameChunk(chunk))) break;
    }
    return Status::ok();
  };
  return run_chunk_pass<State>(workers, filter, std::move(read), std::forward<Visit>(visit));
}

}  // namespace tavrik
