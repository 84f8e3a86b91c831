#include "book/book_build.h"

#include <sys/stat.h>

#include <memory>
#include <vector>

#include "book/book_input.h"
#include "book/book_pass.h"
#include "book/book_sketch.h"
#include "book/book_visitors.h"

namespace tavrik {
namespace {

// Whether the input is large enough to touch most of the sketch's small pages: at one
// counted ply per ~64 bytes of PGN (zstd packs about 5:1), four counters each.
bool expect_dense_sketch(const std::string& path, const BookSettings& settings) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  const uint64_t text_bytes = static_cast<uint64_t>(st.st_size) * (is_zst_path(path) ? 5 : 1);
  const uint64_t touches = text_bytes / 64 * SKETCH_ROWS;
  const uint64_t pages = (uint64_t{SKETCH_ROWS} << settings.sketch_bits) * sizeof(uint32_t) / 4096;
  return touches >= pages;
}

}  // namespace

std::variant<BookCounts, IoError> build_book_parallel(const std::string& path, size_t worker_count,
                                                      const BookSettings& settings) {
  const size_t workers = std::max<size_t>(worker_count, 1);
  const BookFilterSettings filter{settings.min_elo, settings.min_base_seconds, settings.max_ply};
  ChunkReaderConfig config;
  config.limit = settings.limit;
  config.chunk_size = settings.chunk_size;

  auto open = [&]() -> std::variant<std::unique_ptr<BookInput>, IoError> { return open_book_input(path, workers); };

  PositionSketch sketch(settings.sketch_bits, expect_dense_sketch(path, settings));
  BookCounts result;

  auto in1 = open();
  if (auto* err = std::get_if<IoError>(&in1)) return *err;
  auto pass1 = run_book_pass<SketchWorkerState>(
      std::move(std::get<0>(in1)), workers, config, filter,
      [&](const BookGame& game, SketchWorkerState& st) { sketch_book_game(game, filter, sketch, st); });
  if (auto* err = std::get_if<IoError>(&pass1)) return *err;
  for (const auto& st : std::get<0>(pass1)) result.accepted_games += st.accepted_games;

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
