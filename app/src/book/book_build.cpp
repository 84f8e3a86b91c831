#include "book/book_build.h"

#include <memory>
#include <vector>

#include "book/book_input.h"
#include "book/book_pass.h"
#include "book/book_sketch.h"
#include "book/book_visitors.h"
#include "process_exit.h"

namespace tavrik {

std::variant<BookCounts, IoError> build_book_parallel(const std::string& path, size_t worker_count,
                                                      const BookSettings& settings) {
  const size_t workers = std::max<size_t>(worker_count, 1);
  const BookFilterSettings filter{settings.min_elo, settings.min_base_seconds, settings.max_ply};
  ChunkReaderConfig config;
  config.limit = settings.limit;
  config.chunk_size = settings.chunk_size;
  config.pool = ChunkBufferPool::make(settings.chunk_size);  // both passes read into the same buffers

  auto open = [&]() -> std::variant<std::unique_ptr<BookInput>, IoError> { return open_book_input(path, workers); };

  Result<std::unique_ptr<PositionSketch>> made = PositionSketch::create(settings.sketch_bits);
  if (!made) fail(made.status().exit_status(), made.status().message());
  PositionSketch& sketch = **made;
  BookCounts result;

  auto in1 = open();
  if (auto* err = std::get_if<IoError>(&in1)) return *err;
  auto pass1 = run_book_pass<SketchWorkerState>(
      std::move(std::get<0>(in1)), workers, config, filter,
      [&](const BookGame& game, SketchWorkerState& st) { sketch_book_game(game, filter, sketch, st); });
  if (auto* err = std::get_if<IoError>(&pass1)) return *err;
  std::vector<SketchNotes*> notes;
  for (auto& st : std::get<0>(pass1)) {
    result.accepted_games += st.accepted_games;
    notes.push_back(&st.notes);
  }
  if (Status settled = sketch.settle(notes, workers); !settled.is_ok()) fail(settled.exit_status(), settled.message());

  auto in2 = open();
  if (auto* err = std::get_if<IoError>(&in2)) return *err;
  auto pass2 = run_book_pass<TallyWorkerState>(
      std::move(std::get<0>(in2)), workers, config, filter, [&](const BookGame& game, TallyWorkerState& st) {
        tally_sketched_book_game(game, filter, settings.min_count, sketch, st);
      });
  if (auto* err = std::get_if<IoError>(&pass2)) return *err;

  // Sums, and first-wins child keys (equal for equal pairs anyway), in join order.
  for (auto& st : std::get<0>(pass2)) {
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
