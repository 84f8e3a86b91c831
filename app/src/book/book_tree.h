// BookTree: the exact single-threaded counter of the book statistics and the convergence
// study, and the stream reader that feeds it.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "book_input/book_input.h"
#include "book/book_pair_map.h"
#include "book/book_game_reader.h"

namespace tavrik {

struct BookTree {
  MoveCounts move_counts;
  // The ply at which each position was first counted.
  std::unordered_map<uint64_t, uint16_t> positions;
  uint32_t min_elo = 1800;
  uint32_t min_base_seconds = 180;
  uint32_t max_ply = 20;
  uint64_t accepted_games = 0;
  uint64_t games_read = 0;
};

BookTree new_book_tree(uint32_t min_elo, uint32_t min_base_seconds, uint32_t max_ply);

// Counts the game's main-line moves (and first plies of positions) when it passes the filter.
void tally_book_game(const BookGame& game, BookTree& tree);

// Visits the input's games with tally_book_game, at most `limit` of them. A read error
// ends the input there, silently, as if it had ended.
void read_pgn_stream(BookInput& reader, BookTree& tree, std::optional<uint64_t> limit);

}  // namespace tavrik
