/*
 * Checks that the parallel book build selects the same entries as a plain exact count of the same
 * games, whatever the compression, thread count, sketch width, chunk size or game limit.
 * exact_tree() gives the reference and parallel() the result under test, both over files that the
 * corpus fixture writes once for its suite. The chunk reader is then tested alone: its chunks must
 * join back to the input and begin at game starts, which is what lets workers read them
 * independently. The last tests cover recorded passes that are replayed without the input, and
 * failures in threads, which must come back as a status.
 */
#include "book/book_build.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "book/book_chunk_reader.h"
#include "book_input/book_input_size.h"
#include "book/book_pass.h"
#include "book/book_select.h"
#include "book/book_sketch.h"
#include "book/book_tree.h"
#include "support/awkward_pgn.h"
#include "support/book_corpus.h"
#include "book_test_util.h"
#include "support/sanitizer_build.h"

namespace tavrik {
namespace {

using test::TempDir;

// The 1800 and 180 must equal the filter defaults in BookSettings, because parallel() leaves those
// fields alone. If they differed, the two counts would accept different games and every comparison
// would fail.
BookTree exact_tree(const std::string& path, std::optional<uint64_t> limit, uint32_t max_ply = 20) {
  auto in = book_test::open_or_null(path, 1);
  BookTree tree = new_book_tree(1800, 180, max_ply);
  read_pgn_stream(*in, tree, limit);
  return tree;
}

// The sketch width is passed in rather than sized from the input, so that a test can force
// collisions. Limit and max_ply have the same defaults as in exact_tree(), which keeps calls that
// omit them comparable.
BookCounts parallel(const std::string& path, size_t threads, uint32_t bits, size_t chunk, uint32_t min_count,
                    std::optional<uint64_t> limit = std::nullopt, uint32_t max_ply = 20) {
  BookSettings s;
  s.limit = limit;
  s.threads = threads;
  s.chunk_size = chunk;
  s.max_ply = max_ply;
  s.min_count = min_count;
  s.sketch_bits = bits;
  auto r = build_book_parallel(path, threads, s);
  EXPECT_TRUE(r.is_ok()) << r.status().message();
  return std::move(r).value();
}

// The files are written once for the suite and only read by the tests. A test that needs another
// file adds it under a new name, as cr.pgn is, so the order of the tests does not matter.
class BookBuildCorpus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir("book-build");
    const std::string pgn = book_test::make_corpus(3000, 11);
    test::write_file(dir_->file("c.pgn"), pgn);
    test::write_file(dir_->file("c.pgn.zst"), book_test::zstd_frame(pgn));
    // pzstd frames cut at arbitrary bytes, not at game boundaries.
    std::vector<std::string> parts;
    // substr stops at the end of the text, so the last part may be shorter and the parts join to
    // pgn without a gap.
    for (size_t at = 0; at < pgn.size(); at += 50001) parts.push_back(pgn.substr(at, 50001));
    test::write_file(dir_->file("p.pgn.zst"), book_test::pzstd_file(parts));
  }
  static void TearDownTestSuite() { delete dir_; }
  // Static because GoogleTest makes a new fixture object for each test, while the suite's set-up
  // and tear-down run without one.
  static TempDir* dir_;
};
TempDir* BookBuildCorpus::dir_ = nullptr;

// Runs 216 builds: 3 minimum counts, 3 files, 4 thread counts, 3 widths and 2 chunk sizes. A build
// may leave out moves below min_count, so its counts are not compared with the tree as a whole.
// Instead the selections must agree, and each move that was kept must have its exact count.
TEST_F(BookBuildCorpus, ParallelTwoPassEqualsExactCounting) {
  const std::string plain = dir_->file("c.pgn");
  const BookTree tree = exact_tree(plain, std::nullopt);
  // Guards the comparisons below: with few accepted games, equal results would prove little.
  ASSERT_GT(tree.accepted_games, 1000u);
  // The width make-book picks for this file, sized from its length.
  const uint32_t sized = sketch_bits_for(std::nullopt, 20, book_input_ply_bound(plain));
  // Keeps the sized width a case of its own, wider than the fixed 16 bits used beside it.
  ASSERT_GT(sized, 16u);
  for (uint32_t min_count : {1u, 8u, 40u}) {
    const auto want = select_book_entries(tree.move_counts, min_count, 0.02);
    ASSERT_FALSE(want.empty());
    for (const char* file : {"c.pgn", "c.pgn.zst", "p.pgn.zst"}) {
      for (size_t threads : {1, 2, 3, 8}) {
        // 2 bits: four counters a row, so nearly every position collides.
        for (uint32_t bits : {2u, 16u, sized}) {
          for (size_t chunk : {size_t{4096}, size_t{1} << 24}) {
            const BookCounts got = parallel(dir_->file(file), threads, bits, chunk, min_count);
            SCOPED_TRACE(std::string(file) + " threads " + std::to_string(threads) + " bits " +
                         std::to_string(bits) + " chunk " + std::to_string(chunk) + " min_count " +
                         std::to_string(min_count));
            EXPECT_EQ(got.accepted_games, tree.accepted_games);
            EXPECT_EQ(select_book_entries(got.move_counts, min_count, 0.02), want);
            // With a share of 0.0 only min_count decides, so this also compares the moves that the
            // 0.02 share drops from the selection above.
            EXPECT_EQ(select_book_entries(got.move_counts, min_count, 0.0),
                      select_book_entries(tree.move_counts, min_count, 0.0));
            // Whatever is counted is counted exactly, with the key the move leads to.
            got.move_counts.for_each([&](uint64_t key, uint16_t move, uint64_t n) {
              const uint64_t* exact = tree.move_counts.find(key, move);
              // A fatal failure leaves only this lambda, which is enough to keep the null pointer
              // from being dereferenced on the next line.
              ASSERT_TRUE(exact);
              EXPECT_EQ(n, *exact);
              EXPECT_TRUE(got.child_index.find(key, move));
            });
            // Each counted move was found in child_index above, so equal sizes mean that the index
            // holds nothing besides them.
            EXPECT_EQ(got.child_index.size(), got.move_counts.size());
          }
        }
      }
    }
  }
}

// Lines ended by a lone CR (old Mac files) give the games and counts of LF line ends, in
// the exact count and in both parallel passes, whatever the chunk boundaries.
TEST_F(BookBuildCorpus, LoneCarriageReturnLineEndsCountTheSame) {
  // Each line feed is replaced by one byte, so the file keeps its length and the chunk sizes below
  // meet the games at the same offsets as in c.pgn.
  std::string text = test::read_file(dir_->file("c.pgn"));
  for (char& c : text) {
    if (c == '\n') c = '\r';
  }
  test::write_file(dir_->file("cr.pgn"), text);
  const BookTree want = exact_tree(dir_->file("c.pgn"), std::nullopt);
  const BookTree got = exact_tree(dir_->file("cr.pgn"), std::nullopt);
  // games_read also covers the games the filter turns down, so a game boundary missed among those
  // would show here and not in the accepted count.
  EXPECT_EQ(got.games_read, want.games_read);
  EXPECT_EQ(got.accepted_games, want.accepted_games);
  const auto entries = select_book_entries(want.move_counts, 1, 0.0);
  EXPECT_EQ(select_book_entries(got.move_counts, 1, 0.0), entries);
  for (size_t threads : {1, 3}) {
    for (size_t chunk : {size_t{4096}, size_t{1} << 24}) {
      const BookCounts parallel_got = parallel(dir_->file("cr.pgn"), threads, 16, chunk, 1);
      EXPECT_EQ(parallel_got.accepted_games, want.accepted_games) << threads << " " << chunk;
      EXPECT_EQ(select_book_entries(parallel_got.move_counts, 1, 0.0), entries) << threads << " " << chunk;
    }
  }
}

// If the passes stopped at different games, the second would count moves by a sketch made from
// other games. The limits take in zero, a few games, a cut inside the 3000-game corpus, and
// 100000, which is never reached and must act like no limit.
TEST_F(BookBuildCorpus, LimitsCutBothPassesAtTheSameGame) {
  const std::string plain = dir_->file("c.pgn");
  for (uint64_t limit : {0ull, 1ull, 5ull, 777ull, 100000ull}) {
    const BookTree tree = exact_tree(plain, limit);
    for (size_t threads : {1, 4}) {
      for (size_t chunk : {size_t{64}, size_t{100000}}) {
        const BookCounts got = parallel(plain, threads, 16, chunk, 1, limit);
        EXPECT_EQ(got.accepted_games, tree.accepted_games) << limit << " " << chunk;
        EXPECT_EQ(select_book_entries(got.move_counts, 1, 0.0), select_book_entries(tree.move_counts, 1, 0.0))
            << limit << " " << chunk;
      }
    }
  }
}

TEST_F(BookBuildCorpus, ChildKeysAreThePositionsAfterTheMove) {
  // The move number 796 follows the Polyglot layout of three bits each for target file, target
  // row, source file and source row, counted from 0. For e2e4 that is 4 + 3 * 8 + 4 * 64 + 1 * 512
  // = 796.
  const BookCounts got = parallel(dir_->file("c.pgn"), 4, 16, 1 << 20, 8);
  // 1. e4 from the start position.
  const uint64_t* child = got.child_index.find(0x463b96181691fc9cULL, 796);
  ASSERT_TRUE(child);
  EXPECT_EQ(*child, 0x823c9b50fd114196ULL);
}

TEST(BookBuild, InputErrorsAreReturned) {
  TempDir dir("book-build");
  BookSettings s;
  s.sketch_bits = 16;
  auto missing = build_book_parallel(dir.file("none.pgn"), 2, s);
  ASSERT_EQ(missing.status().code(), StatusCode::input_error);
  // The message is the bare system text without the path. make-book puts the path in front when it
  // prints the error.
  EXPECT_EQ(missing.status().message(), "No such file or directory");

  const std::string games = book_test::make_corpus(50, 3);
  // The games are in a complete frame. The five bytes after it begin another frame header and stop
  // inside it, so the error arises behind good data and must still fail the whole build.
  test::write_file(dir.file("t.pgn.zst"), book_test::pzstd_file({games}) + "\x50\x2A\x4D\x18\x04");
  auto cut = build_book_parallel(dir.file("t.pgn.zst"), 4, s);
  ASSERT_EQ(cut.status().code(), StatusCode::input_error);
  EXPECT_EQ(cut.status().message(), "truncated pzstd frame header");
}

struct Chunks {
  std::vector<std::string> chunks;
  Status error;
};

// The callback returns false once it holds accept chunks, which is how a consumer tells the reader
// to stop. The refused chunk is not stored, and the default SIZE_MAX refuses none.
Chunks read_chunks(const std::string& text, ChunkReaderConfig config, size_t accept = SIZE_MAX) {
  TempDir dir("chunks");
  test::write_file(dir.file("x.pgn"), text);
  auto in = book_test::open_or_null(dir.file("x.pgn"), 1);
  Chunks out;
  out.error = read_game_chunks(*in, config, [&](GameChunk&& c) {
    if (out.chunks.size() >= accept) return false;
    out.chunks.emplace_back(c.text());
    return true;
  });
  return out;
}

TEST(GameChunkReader, ChunksHoldWholeGames) {
  // One game is 40 bytes, so the text is 400. The chunk sizes below are thus smaller than a game
  // (1 and 10), between one and two games (60) and larger than the whole text (1000).
  const std::string game = "[Event \"Rated\"]\n[Site \"x\"]\n\n1. e4 e5 *\n\n";
  std::string text;
  for (int i = 0; i < 10; ++i) text += game;
  for (size_t chunk : {size_t{1}, size_t{10}, size_t{60}, size_t{1000}}) {
    ChunkReaderConfig config;
    config.chunk_size = chunk;
    const Chunks r = read_chunks(text, config);
    EXPECT_TRUE(r.error.is_ok());
    std::string joined;
    for (const auto& c : r.chunks) {
      // All games are the same, so a chunk of whole games has a size that is a multiple of 40. The
      // joined text checked afterwards shows that none is lost or repeated.
      EXPECT_EQ(c.size() % game.size(), 0u) << chunk;
      joined += c;
    }
    EXPECT_EQ(joined, text) << chunk;
  }
  // The limit ends the chunk right before the next game's first line.
  ChunkReaderConfig limited;
  limited.limit = 5;
  const Chunks five = read_chunks(text, limited);
  ASSERT_EQ(five.chunks.size(), 1u);
  EXPECT_EQ(five.chunks[0], text.substr(0, 5 * game.size()));
  // A limit of zero gives no chunk at all, not one empty chunk.
  limited.limit = 0;
  EXPECT_TRUE(read_chunks(text, limited).chunks.empty());
  // A reader whose consumers are gone ends quietly.
  ChunkReaderConfig small;
  small.chunk_size = 10;
  const Chunks one = read_chunks(text, small, 1);
  EXPECT_TRUE(one.error.is_ok());
  EXPECT_EQ(one.chunks.size(), 1u);
}

// Chunks cut from the middle of a buffer begin at game starts of the whole text, however
// comments, escapes and missing tags or results lie around them, with or without a limit
// (which splits every line), and the games read chunk by chunk are the games read whole.
TEST(GameChunkReader, ChunksBeginAtGameStartsOfTheWholeText) {
  const std::string text = test::awkward_pgn(7, 3000);
  const std::vector<size_t> starts = test::game_starts(text);
  // Lists the movetext of each game in the bytes, games without any included. A byte order mark
  // can stand only at the start of the input, so strip_bom is true for the whole text and for the
  // first chunk alone.
  auto games_of = [](std::string_view bytes, bool strip_bom, std::vector<std::string>& out) {
    BookGameReader reader(0, 0);
    reader.read_chunk(
        bytes,
        [&](const BookGame& g) {
          out.push_back(g.movetext);
          return true;
        },
        strip_bom);
  };
  std::vector<std::string> want;
  games_of(text, true, want);
  ASSERT_GT(std::count_if(want.begin(), want.end(), [](const std::string& m) { return !m.empty(); }), 1000);
  for (size_t chunk : {size_t{64}, size_t{4096}, size_t{65536}, size_t{1} << 24}) {
    // UINT64_MAX is never reached, so it cuts nothing, but a set limit makes the reader take its
    // line-by-line path, whose chunks must pass the same checks.
    for (std::optional<uint64_t> limit : {std::optional<uint64_t>(), std::optional<uint64_t>(UINT64_MAX)}) {
      SCOPED_TRACE("chunk " + std::to_string(chunk) + (limit ? " limit" : ""));
      ChunkReaderConfig config;
      config.chunk_size = chunk;
      config.limit = limit;
      const Chunks r = read_chunks(text, config);
      ASSERT_TRUE(r.error.is_ok());
      std::string joined;
      std::vector<std::string> got;
      for (const auto& c : r.chunks) {
        if (!joined.empty()) {
          // joined.size() is the offset at which this chunk begins. The first chunk is exempt, as
          // it begins at 0 whether or not a game does.
          ASSERT_TRUE(std::binary_search(starts.begin(), starts.end(), joined.size()));
        }
        // Must come before the chunk is added to joined, since an empty joined is what marks the
        // first chunk.
        games_of(c, joined.empty(), got);
        joined += c;
      }
      EXPECT_EQ(joined, text);
      EXPECT_EQ(got, want);
      // The bound is loose: pieces of 4096 / 16 = 256 bytes would give about four times as many
      // chunks as the text has kilobytes.
      if (chunk == 4096) {
        EXPECT_GT(r.chunks.size(), text.size() / 1024);  // chunks of about a sixteenth
      }
    }
  }
}

TEST(GameChunkReader, AGameLargerThanTheBufferGrowsItUpToTheCap) {
  // The comment lines alone are 500 * 33 = 16500 bytes, far above the 64-byte chunk size, so the
  // buffer must grow before the first game's end is in view.
  std::string huge = "[Event \"Rated\"]\n\n";
  for (int i = 0; i < 500; ++i) huge += "1. e4 { a long comment line } e5\n";
  huge += "*\n\n";
  std::string text = huge;
  for (int i = 0; i < 5000; ++i) text += "[Event \"Next\"]\n\n1. d4 *\n\n";
  ChunkReaderConfig config;
  config.chunk_size = 64;
  const Chunks r = read_chunks(text, config);
  EXPECT_TRUE(r.error.is_ok());
  ASSERT_GE(r.chunks.size(), 2u);
  // Only the beginning is compared, because the chunk may go on with some of the small games.
  EXPECT_EQ(r.chunks[0].substr(0, huge.size()), huge);
  std::string joined;
  for (const auto& c : r.chunks) joined += c;
  EXPECT_EQ(joined, text);

  config.max_buffer = 4096;  // stands in for the 1 GiB cap
  const Chunks capped = read_chunks(text, config);
  ASSERT_FALSE(capped.error.is_ok());
  EXPECT_EQ(capped.error.message(), "game larger than 1 GiB");
}

// A recorded pass replays the same games, its limit included, without the input; a
// record past its budget is dropped and cannot be replayed.
TEST(BookPass, ARecordedPassReplaysTheSameGames) {
  TempDir dir("book-replay");
  const std::string games = book_test::make_corpus(400, 5);
  test::write_file(dir.file("x.pgn"), games);
  const std::string path = dir.file("x.pgn");
  // Each worker fills its own Seen, and how the games fall to the workers differs between runs.
  // Only the sums made by total() can be compared, here even between 3 and 4 workers.
  struct Seen {
    uint64_t games = 0;
    uint64_t accepted = 0;
    uint64_t movetext_bytes = 0;
  };
  auto visit = [](const BookGame& game, Seen& seen) {
    ++seen.games;
    seen.accepted += game.accepted;
    seen.movetext_bytes += game.movetext.size();
  };
  auto total = [](const std::vector<Seen>& states) {
    Seen t;
    for (const Seen& s : states) {
      t.games += s.games;
      t.accepted += s.accepted;
      t.movetext_bytes += s.movetext_bytes;
    }
    return std::tuple{t.games, t.accepted, t.movetext_bytes};
  };
  const BookFilterSettings filter{1800, 180, 20};
  for (const std::optional<uint64_t> limit :
       {std::optional<uint64_t>{}, std::optional<uint64_t>{123}}) {
    SCOPED_TRACE(limit ? "limit" : "no limit");
    ChunkReaderConfig config;
    config.chunk_size = 4096;  // many chunks
    config.limit = limit;
    ChunkRecord record;
    // The whole text is exactly the budget, so a record that holds all of it must still be usable.
    record.budget = games.size();
    const auto read =
        run_book_pass<Seen>(book_test::open_or_null(path, 1), 3, config, filter, visit, &record);
    ASSERT_TRUE(read);
    ASSERT_TRUE(record.usable());
    EXPECT_GT(record.chunks.size(), 10u);
    const auto replayed = replay_book_pass<Seen>(record, 4, filter, visit);
    ASSERT_TRUE(replayed);
    EXPECT_EQ(total(*replayed), total(*read));
    // The visitor is called for each game read, accepted or not, so the count equals the limit or
    // the full 400.
    EXPECT_EQ(std::get<0>(total(*read)), limit ? *limit : 400u);
    EXPECT_GT(std::get<1>(total(*read)), 0u);

    ChunkRecord small;
    small.budget = games.size() / 2;
    ASSERT_TRUE(
        run_book_pass<Seen>(book_test::open_or_null(path, 1), 3, config, filter, visit, &small));
    EXPECT_EQ(small.usable(), limit.has_value());  // 123 of 400 games fit in half the text
    if (!limit) {
      EXPECT_TRUE(small.chunks.empty());
    }
  }
}

// Fails on the reader's first request for data, before a worker can have had a game.
class ThrowingInput final : public BookInput {
 public:
  Status fill_buf(std::span<const uint8_t>&) override { throw std::runtime_error("boom"); }
  void consume(size_t) override {}
};

// A failed thread comes back as an internal error once every thread has ended.
TEST(BookPass, AFailedReaderOrWorkerIsAnInternalFailure) {
  const auto reader = run_book_pass<int>(std::make_unique<ThrowingInput>(), 2, ChunkReaderConfig{},
                                         BookFilterSettings{}, [](const BookGame&, int&) {});
  EXPECT_EQ(reader.status().code(), StatusCode::internal_error);
  EXPECT_EQ(reader.status().message(), "reader thread panicked");

  TempDir dir("book-pass");
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "[Event \"Rated\"]\n\n1. e4 *\n\n";
  test::write_file(dir.file("x.pgn"), text);
  const std::string path = dir.file("x.pgn");
  ChunkReaderConfig config;
  config.chunk_size = 100;
  const auto worker = run_book_pass<int>(book_test::open_or_null(path, 1), 3, config, BookFilterSettings{},
                                         [](const BookGame&, int& seen) {
                                           // seen is the worker's own state. If none of the 3
                                           // workers reached 10, they would have seen at most 27
                                           // of the 2000 games, so at least one must throw.
                                           if (++seen == 10) throw std::runtime_error("worker failure");
                                         });
  EXPECT_EQ(worker.status().code(), StatusCode::internal_error);
  EXPECT_EQ(worker.status().message(), "worker thread panicked");
}

}  // namespace
}  // namespace tavrik

namespace tavrik {
namespace {

TEST(BookBuild, AWorkerCountBeyondMemoryFailsLikeAnUnstartableThread) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's operator new reports, not throws";
  TempDir dir("book-build");
  test::write_file(dir.file("g.pgn"), book_test::make_corpus(5, 1));
  BookSettings s;
  s.sketch_bits = 16;
  // Neither count can be met, and both must end in the same returned status as a thread that does
  // not start. An exception from the allocation must not reach the caller.
  for (const size_t workers : {std::numeric_limits<size_t>::max(), size_t{1} << 50}) {
    const Result<BookCounts> r = build_book_parallel(dir.file("g.pgn"), workers, s);
    EXPECT_EQ(r.status().code(), StatusCode::internal_error);
    EXPECT_EQ(r.status().message(), "failed to spawn thread");
  }
}

}  // namespace
}  // namespace tavrik
