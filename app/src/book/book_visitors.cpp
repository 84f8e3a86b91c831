/*
 * Each visitor tallies the game, drops it if the filter refused it, and hands walk_book_main_line
 * a local counter that works on the worker's own state. The second pass needs the sketch settled,
 * since it asks reaches() for every position.
 */
#include "book/book_visitors.h"

#include "book/book_walk.h"

namespace tavrik {

void sketch_book_game(const BookGame& game, const BookFilterSettings& settings, PositionSketch& sketch,
                      SketchWorkerState& state) {
  ++state.games_seen;
  if (!game.accepted) return;
  ++state.accepted_games;
  struct Counter {
    PositionSketch& sketch;
    SketchNotes& notes;
    void count(uint64_t key, uint16_t, uint32_t) { sketch.add(key, notes); }
    void played(const chess::Board&) {}
  } counter{sketch, state.notes};
  walk_book_main_line(game.movetext, settings.max_ply, counter);
}

void tally_sketched_book_game(const BookGame& game, const BookFilterSettings& settings, uint32_t min_count,
                              const PositionSketch& sketch, TallyWorkerState& state) {
  ++state.games_seen;
  if (!game.accepted) return;
  ++state.accepted_games;
  struct Counter {
    const PositionSketch& sketch;
    uint32_t min_count;
    BookPairMap<CountAndChild>& pairs;
    CountAndChild* fresh = nullptr;  // a pair seen for the first time, waiting for its child key
    void count(uint64_t key, uint16_t move, uint32_t) {
      fresh = nullptr;
      // The sketch never underestimates, so a position skipped here is truly below min_count;
      // collisions may still let rarer ones through.
      if (!sketch.reaches(key, min_count)) return;
      bool inserted;
      CountAndChild& slot = pairs.upsert(key, move, inserted);
      ++slot.count;
      if (inserted) fresh = &slot;
    }
    void played(const chess::Board& board) {
      // The walk calls played right after count, so the slot pointer is used before another upsert
      // can run.
      if (fresh) fresh->child = polyglot_key(board);
      fresh = nullptr;
    }
  } counter{sketch, min_count, state.pairs};
  walk_book_main_line(game.movetext, settings.max_ply, counter);
}

}  // namespace tavrik
