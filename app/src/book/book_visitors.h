// The per-game visitors of the parallel book passes: pass 1 feeds the PositionSketch,
// pass 2 counts the moves of positions the sketch puts at min_count or more.
#pragma once

#include <cstdint>

#include "book/book_pair_map.h"
#include "book/book_sketch.h"
#include "book/book_game_reader.h"

namespace tavrik {

struct BookFilterSettings {
  uint32_t min_elo = 1800;
  uint32_t min_base_seconds = 180;
  uint32_t max_ply = 20;
};

struct SketchWorkerState {
  uint64_t accepted_games = 0;
  uint64_t games_seen = 0;
  SketchNotes notes;
};

// Pass 1: adds every counted position of an accepted game to the sketch.
void sketch_book_game(const BookGame& game, const BookFilterSettings& settings, PositionSketch& sketch,
                      SketchWorkerState& state);

struct CountAndChild {
  uint64_t count = 0;
  uint64_t child = 0;  // key of the position the move leads to
};

struct TallyWorkerState {
  uint64_t accepted_games = 0;
  uint64_t games_seen = 0;
  BookPairMap<CountAndChild> pairs;
};

// Pass 2: exact counts (and the position each move leads to) for the moves of positions
// whose sketch estimate is at least min_count.
void tally_sketched_book_game(const BookGame& game, const BookFilterSettings& settings, uint32_t min_count,
                              const PositionSketch& sketch, TallyWorkerState& state);

}  // namespace tavrik
