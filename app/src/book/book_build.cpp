#include "book/book_build.h"

#include <memory>
#include <vector>

#include "book_input/book_input.h"
#include "book/book_pass.h"
#include "book/book_sketch.h"
#include "book/book_visitors.h"

namespace tavrik {
namespace {

// Text kept from pass 1 at most: about 30,000 games, whose second read or decode would
// cost as much as their count.
constexpr size_t kReplayBytes = size_t{64} << 20;

}  // namespace

Result<BookCounts> build_book_parallel(const std::string& path, size_t worker_count, const BookSettings& settings) {
  const size_t workers = std::max<size_t>(worker_count, 1);
  const BookFilterSettings filter{settings.min_elo, settings.min_base_seconds, settings.max_ply};
  ChunkReaderConfig config;
  config.limit = settings.limit;
  config.chunk_size = settings.chunk_size;
  config.pool = ChunkBufferPool::make(settings.chunk_size);  // both passes read into the same buffers

  Result<std::unique_ptr<PositionSketch>> made = PositionSketch::create(settings.sketch_bits);
  if (!made) return made.status();
  PositionSketch& sketch = **made;
  BookCounts result;

  Result<std::unique_ptr<BookInput>> in1 = open_book_input(path, workers);
  if (!in1) return in1.status();
  // A small input's chunks stay for pass 2, which then neither reads nor decodes again.
  ChunkRecord record;
  record.budget = kReplayBytes;
  auto pass1 = run_book_pass<SketchWorkerState>(
      std::move(*in1), workers, config, filter,
      [&](const BookGame& game, SketchWorkerState& st) {
        sketch_book_game(game, filter, sketch, st);
      },
      &record);
  if (!pass1) return pass1.status();
  std::vector<SketchNotes*> notes;
  for (auto& st : *pass1) {
    result.accepted_games += st.accepted_games;
    notes.push_back(&st.notes);
  }
  if (Status settled = sketch.settle(notes, workers, settings.min_count); !settled) return settled;

  auto tally = [&](const BookGame& game, TallyWorkerState& st) {
    tally_sketched_book_game(game, filter, settings.min_count, sketch, st);
  };
  auto pass2 = [&]() -> Result<std::vector<TallyWorkerState>> {
    if (record.usable()) return replay_book_pass<TallyWorkerState>(record, workers, filter, tally);
    Result<std::unique_ptr<BookInput>> in2 = open_book_input(path, workers);
    if (!in2) return in2.status();
    return run_book_pass<TallyWorkerState>(std::move(*in2), workers, config, filter, tally);
  }();
  record = ChunkRecord();
  if (!pass2) return pass2.status();

  // Sums, and first-wins child keys (equal for equal pairs anyway), in join order.
  for (auto& st : *pass2) {
    st.pairs.for_each([&](uint64_t key, uint16_t move, const CountAndChild& v) {
      result.move_counts[{key, move}] += v.count;
      bool inserted;
      uint64_t& child = result.child_index.upsert(key, move, inserted);
      if (inserted) child = v.child;
    });
    st.pairs = BookPairMap<CountAndChild>();
  }
  return result;
}

}  // namespace tavrik
