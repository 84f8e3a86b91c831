// One pass of the parallel book build: a reader thread cuts the input into chunks of
// whole games, worker threads visit the games. A failed thread ends the run as an
// internal failure when it is joined; no thread is left waiting on a channel whose other
// side is gone (each end closes with its thread).
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "book/book_chunk_reader.h"
#include "book/book_input.h"
#include "book/book_visitors.h"
#include "book/bounded_channel.h"
#include "book/book_game_reader.h"
#include "process_exit.h"

namespace tavrik {

template <typename F>
std::thread spawn_book_thread(F&& body) {
  try {
    return std::thread(std::forward<F>(body));
  } catch (const std::system_error&) {
    fail(101, "failed to spawn thread");
  }
}

// visit(const BookGame&, State&) runs on the workers, each with its own State. The
// workers' states in start order, or the read error once every thread has ended.
template <typename State, typename Visit>
std::variant<std::vector<State>, IoError> run_book_pass(std::unique_ptr<BookInput> input, size_t workers,
                                                        const ChunkReaderConfig& config, const BookFilterSettings& filter,
                                                        Visit&& visit) {
  workers = workers == 0 ? 1 : workers;
  // The per-worker slots come first: a count too large for them cannot be started either,
  // and nothing runs yet when that is found.
  std::vector<State> states;
  std::vector<char> panicked;
  std::vector<std::thread> threads;
  try {
    states.resize(workers);
    panicked.resize(workers, 0);
    threads.reserve(workers);
  } catch (const std::length_error&) {
    fail(101, "failed to spawn thread");
  } catch (const std::bad_alloc&) {
    fail(101, "failed to spawn thread");
  }
  auto [tx, rx] = make_channel<GameChunk>(2 * workers);

  struct ReaderOutcome {
    std::optional<IoError> error;
    bool panicked = false;
  } outcome;
  std::thread reader = spawn_book_thread([&outcome, &config, input = std::move(input), tx = std::move(tx)]() mutable {
    try {
      outcome.error =
          read_game_chunks(*input, config, [&tx](GameChunk&& chunk) { return tx.send(std::move(chunk)); });
    } catch (...) {
      outcome.panicked = true;
    }
    // Closing the sending end lets the workers finish; dropping the input stops a pzstd
    // input's threads.
    tx.reset();
    try {
      input.reset();
    } catch (...) {
      outcome.panicked = true;
    }
  });

  for (size_t i = 0; i < workers; ++i) {
    threads.push_back(spawn_book_thread([&states, &panicked, &visit, &filter, i, rx = rx]() mutable {
      try {
        BookGameReader games(filter.min_elo, filter.min_base_seconds);
        while (auto chunk = rx.recv()) {
          const std::string_view bytes(reinterpret_cast<const char*>(chunk->bytes.data()), chunk->bytes.size());
          games.read_chunk(bytes, [&](const BookGame& game) {
            visit(game, states[i]);
            return true;
          });
        }
      } catch (...) {
        panicked[i] = 1;
      }
      // A worker that stops early must not keep the reader waiting on a full channel.
      rx.reset();
    }));
  }
  rx.reset();

  reader.join();
  if (outcome.panicked) fail(101, "reader thread panicked");
  for (size_t i = 0; i < workers; ++i) {
    threads[i].join();
    if (panicked[i]) fail(101, "worker thread panicked");
  }
  if (outcome.error) return *outcome.error;
  return states;
}

}  // namespace tavrik
