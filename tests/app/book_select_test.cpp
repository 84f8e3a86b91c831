#include "book/book_select.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "polyglot/book_file.h"
#include "book/book_sketch.h"
#include "book_test_util.h"

namespace tavrik {
namespace {

MoveCounts counts_of(const std::vector<std::tuple<uint64_t, uint16_t, uint64_t>>& items) {
  MoveCounts m;
  for (auto [k, mv, c] : items) m[{k, mv}] = c;
  return m;
}

TEST(SelectBookEntries, FloorsAndWeights) {
  struct Case {
    const char* what;
    std::vector<std::tuple<uint64_t, uint16_t, uint64_t>> counts;
    uint32_t min_count;
    double min_share;
    std::vector<BookEntry> want;
  };
  const std::vector<Case> cases = {
      {"halves round away from zero", {{5, 1, 100}, {5, 2, 50}, {5, 3, 10}}, 8, 0.02,
       {{5, 1, 65535}, {5, 2, 32768}, {5, 3, 6554}}},
      {"shares use the full total", {{5, 1, 100}, {5, 2, 50}, {5, 3, 10}}, 8, 0.1,
       {{5, 1, 65535}, {5, 2, 32768}}},
      {"count floor", {{5, 1, 9}, {5, 2, 1}}, 8, 0.02, {{5, 1, 65535}}},
      {"weight never 0", {{5, 1, 200000}, {5, 2, 1}}, 0, 0.0, {{5, 1, 65535}, {5, 2, 1}}},
      {"share above 1 keeps nothing", {{5, 1, 100}}, 0, 1.5, {}},
      {"everything with zero floors", {{9, 4, 1}, {9, 3, 1}}, 0, 0.0, {{9, 3, 65535}, {9, 4, 65535}}},
      {"sorted by key then move", {{0x10, 2, 20}, {0x02, 7, 20}, {0x10, 1, 40}}, 8, 0.0,
       {{0x02, 7, 65535}, {0x10, 1, 65535}, {0x10, 2, 32768}}},
      // Totals beyond 32 bits stay exact.
      {"large counts", {{1, 1, 6000000000ULL}, {1, 2, 3000000000ULL}}, 8, 0.3,
       {{1, 1, 65535}, {1, 2, 32768}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(select_book_entries(counts_of(c.counts), c.min_count, c.min_share), c.want) << c.what;
  }
}

TEST(PolyglotBookFile, BigEndianRecordsInListOrder) {
  test::TempDir dir("book-file");
  const std::vector<BookEntry> entries = {
      {0x0102030405060708ULL, 0x0A0B, 0x0C0D}, {0x1112131415161718ULL, 0x0001, 65535}, {0xFF, 0x4FFF, 1}};
  const std::string path = dir.file("b.bin");
  ASSERT_TRUE(write_polyglot_book(path, entries).is_ok());
  const std::string bytes = test::read_file(path);
  ASSERT_EQ(bytes.size(), 48u);
  const std::string first("\x01\x02\x03\x04\x05\x06\x07\x08\x0A\x0B\x0C\x0D\0\0\0\0", 16);
  EXPECT_EQ(bytes.substr(0, 16), first);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(bytes.substr(16 * i + 12, 4), std::string(4, '\0'));
  EXPECT_EQ(bytes.substr(32, 8), std::string("\0\0\0\0\0\0\0\xFF", 8));

  // Rewriting replaces the old book whole and leaves no temporary file behind.
  ASSERT_TRUE(write_polyglot_book(path, {}).is_ok());
  EXPECT_EQ(test::read_file(path).size(), 0u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(PolyglotBookFile, AFailedWriteLeavesTheOldBookInPlace) {
  test::TempDir dir("book-file");
  const std::string path = dir.file("b.bin");
  test::write_file(path, "old book");
  // A missing folder is not created.
  Status err = write_polyglot_book(dir.file("no/such/dir/b.bin"), {{1, 2, 3}});
  ASSERT_FALSE(err.is_ok());
  EXPECT_EQ(err.message(), "No such file or directory");

  // A write that fails half-way (file size limit) keeps the old book and removes the
  // temporary file.
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<BookEntry> many(10000, BookEntry{1, 2, 3});
  err = write_polyglot_book(path, many);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(err.is_ok());
  EXPECT_EQ(err.message(), "File too large");
  EXPECT_EQ(test::read_file(path), "old book");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  // Devices are written in place, never renamed over.
  if (std::filesystem::exists("/dev/full")) {
    std::filesystem::create_symlink("/dev/full", dir.file("full.bin"));
    err = write_polyglot_book(dir.file("full.bin"), many);
    ASSERT_FALSE(err.is_ok());
    EXPECT_EQ(err.message(), "No space left on device");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  }
}

TEST(PositionSketch, WidthRule) {
  const std::optional<uint64_t> none;
  EXPECT_EQ(sketch_bits_for(1000, 20), 16u);
  EXPECT_EQ(sketch_bits_for(100000, 20), 21u);
  EXPECT_EQ(sketch_bits_for(1000000, 20), 25u);
  EXPECT_EQ(sketch_bits_for(none, 20), 27u);
  EXPECT_EQ(sketch_bits_for(UINT64_MAX / 2, 20), 27u);  // the product overflows
  EXPECT_EQ(sketch_bits_for(65536, 1), 16u);
  EXPECT_EQ(sketch_bits_for(65537, 1), 17u);
  EXPECT_EQ(sketch_bits_for(3276, 20), 16u);  // 65520
  EXPECT_EQ(sketch_bits_for(3277, 20), 17u);  // 65540
  EXPECT_EQ(sketch_bits_for(0, 20), 16u);
}

// The plies the input can hold bound L as the limit does; the smaller bound wins.
TEST(PositionSketch, WidthFromTheInputsPlyBound) {
  const std::optional<uint64_t> none;
  struct Case {
    std::optional<uint64_t> limit;
    std::optional<uint64_t> input_plies;
    uint32_t bits;
  };
  const Case cases[] = {
      {none, none, 27},
      {none, 0, 16},
      {none, 65536, 16},
      {none, 65537, 17},
      {none, 27320794, 25},  // a 54.6 MB PGN file
      {none, uint64_t{1} << 24, 24},
      {none, (uint64_t{1} << 24) + 1, 25},
      {none, uint64_t{1} << 40, 27},
      {1000, uint64_t{1} << 30, 16},      // the limit is smaller
      {1000000, 100000, 17},              // the input is smaller
      {UINT64_MAX / 2, 3000000, 22},      // an overflowing limit leaves the input's bound
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sketch_bits_for(c.limit, 20, c.input_plies), c.bits)
        << (c.limit ? std::to_string(*c.limit) : "no limit") << ", "
        << (c.input_plies ? std::to_string(*c.input_plies) : "no bound");
  }
}

// Sparse and dense rows give every key the same estimate, never below its count, filled
// from several writers; a sketch past its sparse limit goes dense on the way or at the end.
TEST(PositionSketch, SparseAndDenseRowsEstimateAlikeAndNeverUnderestimate) {
  std::vector<uint64_t> keys;
  uint64_t x = 1;
  for (int i = 0; i < 200000; ++i) keys.push_back(x = mix64(x + i));
  struct Case {
    const char* name;
    uint64_t sparse_limit;
    bool dense;
  };
  const Case cases[] = {
      {"sparse", UINT64_MAX, false},
      {"dense on the way", 0, true},
      // 399,999 adds, of which the writers report 3 x 32 x 4096 = 393,216 on the way.
      {"dense at the end", 395000, true},
  };
  std::vector<uint32_t> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = PositionSketch::create(16, c.sparse_limit);
    ASSERT_TRUE(made);
    PositionSketch& sketch = **made;
    std::vector<SketchNotes> notes(3);
    for (size_t i = 0; i < keys.size(); ++i)
      for (size_t r = 0; r < 1 + i % 3; ++r) sketch.add(keys[i], notes[(i + r) % 3]);
    ASSERT_TRUE(sketch.settle({&notes[0], &notes[1], &notes[2]}, 4).is_ok());
    EXPECT_EQ(sketch.dense(), c.dense);
    std::vector<uint32_t> got;
    for (size_t i = 0; i < keys.size(); ++i) {
      got.push_back(sketch.estimate(keys[i]));
      ASSERT_GE(got.back(), 1 + i % 3);
      ASSERT_TRUE(sketch.reaches(keys[i], got.back()));
      ASSERT_FALSE(sketch.reaches(keys[i], got.back() + 1));
    }
    if (first.empty()) {
      first = got;
    } else {
      EXPECT_EQ(got, first);
    }
  }
  auto empty = PositionSketch::create(16);
  ASSERT_TRUE(empty);
  ASSERT_TRUE((*empty)->settle({}).is_ok());
  EXPECT_EQ((*empty)->estimate(keys[0]), 0u);
}

// A floor given to settle drops sparse counters below it only: every test against a count
// of the floor or more answers as without it, on one thread and on several.
TEST(PositionSketch, SparseFloorKeepsEveryTestAtOrAboveIt) {
  std::vector<uint64_t> keys;
  uint64_t x = 7;
  for (int i = 0; i < 60000; ++i) keys.push_back(x = mix64(x + i));
  constexpr uint32_t kFloor = 3;
  for (const size_t threads : {size_t{1}, size_t{4}}) {
    SCOPED_TRACE(threads);
    std::vector<std::unique_ptr<PositionSketch>> sketches;
    for (const uint32_t floor : {1u, kFloor}) {
      auto made = PositionSketch::create(14, UINT64_MAX);  // narrow: many collisions
      ASSERT_TRUE(made);
      std::vector<SketchNotes> notes(2);
      for (size_t i = 0; i < keys.size(); ++i)
        for (size_t r = 0; r < 1 + i % 4; ++r) (*made)->add(keys[i], notes[(i + r) % 2]);
      ASSERT_TRUE((*made)->settle({&notes[0], &notes[1]}, threads, floor).is_ok());
      ASSERT_FALSE((*made)->dense());
      sketches.push_back(std::move(*made));
    }
    size_t below = 0;
    for (const uint64_t key : keys) {
      const uint32_t full = sketches[0]->estimate(key);
      const uint32_t floored = sketches[1]->estimate(key);
      ASSERT_EQ(floored, full >= kFloor ? full : 0u);
      if (full < kFloor) ++below;
      for (uint32_t n = kFloor; n <= kFloor + 3; ++n)
        ASSERT_EQ(sketches[1]->reaches(key, n), full >= n);
    }
    EXPECT_GT(below, 0u);
  }
}

TEST(PositionSketch, Mix64MatchesTheSplitMixFinaliser) {
  EXPECT_EQ(mix64(0), 0u);
  // Reference values of the finaliser for 1 and the first seed.
  EXPECT_EQ(mix64(1), 0x5692161d100b05e5ULL);
  EXPECT_EQ(mix64(0x9e3779b97f4a7c15ULL), 0xe220a8397b1dcdafULL);
}

}  // namespace
}  // namespace tavrik
