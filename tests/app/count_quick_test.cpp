// Quick counts from index sizes and archive headers, on small generated files.
#include <gtest/gtest.h>

#include <variant>

#include "count/quick_count.h"
#include "count_fixture_files.h"
#include "support/case_name.h"

namespace tavrik {
namespace {

using test::Bytes;
using test::CbvMember;
using test::TempDir;

// Checks the number of games and the file size that quick_count reports from index and archive
// headers, without parsing any game. Each test writes a small file into its own temporary folder,
// runs quick_count on the path and inspects which of three answers comes back: a QuickCount, a
// NoQuickCount or a CountFailure. Tests that need a count go through expect_quick, which records a
// test failure for the other two answers.
QuickCount expect_quick(const std::string& path) {
  auto r = quick_count(path);
  if (auto* f = std::get_if<CountFailure>(&r)) ADD_FAILURE() << path << ": " << f->message;
  if (std::holds_alternative<NoQuickCount>(r)) ADD_FAILURE() << path << ": no quick count";
  // ADD_FAILURE does not stop the test, so a value is still needed here. The all-ones pair matches
  // none of the expected counts, and the caller's comparisons fail as well.
  return std::holds_alternative<QuickCount>(r) ? std::get<QuickCount>(r) : QuickCount{~0ull, ~0ull};
}

struct SizeCase {
  const char* name;
  size_t size;
  uint64_t games;
};

class IndexSize : public testing::TestWithParam<SizeCase> {};

TEST_P(IndexSize, GamesFromFileSize) {
  TempDir dir;
  const auto& c = GetParam();
  const QuickCount q = expect_quick(write_zeros(dir, c.name, c.size));
  EXPECT_EQ(q.games, c.games);
  EXPECT_EQ(q.file_size, c.size);
}

// The sizes sit on and around record borders. An si5 file has 56 bytes per game, so 56 * 9 + 10 =
// 514 gives 9 and the 10 spare bytes are dropped. An si4 file has 182 bytes before its 47-byte
// records: 369 - 182 = 187 still gives 3. In a cbh file the first 46-byte record is not a game, so
// 506 / 46 = 11 gives 10, and sizes of 0 and 46 both stay at 0 instead of wrapping below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexSize,
    testing::Values(SizeCase{"a.si5", 0, 0}, SizeCase{"a.si5", 55, 0}, SizeCase{"a.si5", 56 * 9 + 10, 9},
                    SizeCase{"a.si4", 100, 0}, SizeCase{"a.si4", 182, 0}, SizeCase{"a.si4", 182 + 3 * 47, 3},
                    SizeCase{"a.si4", 182 + 3 * 47 + 46, 3}, SizeCase{"a.cbh", 0, 0}, SizeCase{"a.cbh", 46, 0},
                    SizeCase{"a.cbh", 91, 0}, SizeCase{"a.cbh", 46 * 11, 10}),
    [](const testing::TestParamInfo<SizeCase>& i) {
      return test::case_name(std::string(i.param.name) + " " + std::to_string(i.param.size));
    });

// The last path names no file that the test creates. It must still answer NoQuickCount rather than
// CountFailure, as it is too short to hold an ending with its dot.
TEST(QuickCount, EndingsAreCaseSensitiveAndShortPathsHaveNone) {
  TempDir dir;
  EXPECT_TRUE(std::holds_alternative<NoQuickCount>(quick_count(write_zeros(dir, "GAMES.SI4", 500))));
  EXPECT_TRUE(std::holds_alternative<NoQuickCount>(quick_count(write_zeros(dir, "a.pgn", 500))));
  EXPECT_TRUE(std::holds_alternative<NoQuickCount>(quick_count(write_zeros(dir, "a.CBV", 500))));
  EXPECT_TRUE(std::holds_alternative<NoQuickCount>(quick_count("si4")));
}

TEST(QuickCount, UnopenablePathFailsForEveryFormat) {
  TempDir dir;
  for (const char* name : {"x.si5", "x.si4", "x.cbh", "x.2cbh", "x.2cbv", "x.cbv"}) {
    const std::string path = dir.file(name);
    auto r = quick_count(path);
    ASSERT_TRUE(std::holds_alternative<CountFailure>(r)) << name;
    EXPECT_EQ(std::get<CountFailure>(r).message, "Cannot open " + path + ": No such file or directory");
  }
  // On Linux a read-only open of a directory succeeds, so this path is checked separately from the
  // missing ones.
  std::filesystem::create_directory(dir.file("folder.si4"));
  auto r = quick_count(dir.file("folder.si4"));
  ASSERT_TRUE(std::holds_alternative<CountFailure>(r));
  EXPECT_EQ(std::get<CountFailure>(r).message, "Cannot open " + dir.file("folder.si4") + ": Is a directory");
}

// The stored record count is one more than the number of games: 4001 gives 4000, while 0 and 1
// both give 0. The largest 32-bit value must be read as unsigned and give 0xFFFFFFFE.
TEST(QuickCount, TwoCbIndexHeader) {
  TempDir dir;
  EXPECT_EQ(expect_quick(dir.write("a.2cbh", test::twocb_header(0))).games, 0u);
  EXPECT_EQ(expect_quick(dir.write("b.2cbh", test::twocb_header(1))).games, 0u);
  Bytes big = test::twocb_header(4001, 20);
  // The added bytes change only the file size, which shows that the count comes from the header
  // and not from the length.
  big.resize(5000, 7);
  const QuickCount q = expect_quick(dir.write("c.2cbh", big));
  EXPECT_EQ(q.games, 4000u);
  EXPECT_EQ(q.file_size, 5000u);
  EXPECT_EQ(expect_quick(dir.write("d.2cbh", test::twocb_header(0xFFFFFFFFu))).games, 0xFFFFFFFEull);
  // Fewer than 20 bytes: no quick count (the file is then read as text).
  EXPECT_TRUE(std::holds_alternative<NoQuickCount>(quick_count(dir.write("e.2cbh", test::twocb_header(9, 19)))));
}

// Members are tried in archive order. The text file is passed over, BASE.2CBH with 6 records gives
// 5 games, and the 100 records of the later index are ignored. The reported size is that of the
// archive, not of the member.
TEST(QuickCount, TwoCbvArchiveTakesTheFirstIndexMember) {
  TempDir dir;
  const std::string path = write_zip(dir, 
      "db.2cbv", {{"notes.txt", Bytes(30, 'x')},
                  {"BASE.2CBH", test::twocb_header(6)},  // upper-case name is found
                  {"other.2cbh", test::twocb_header(100)},
                  {"BASE.2cbg", Bytes(10, 1)}});
  const QuickCount q = expect_quick(path);
  EXPECT_EQ(q.games, 5u);
  EXPECT_EQ(q.file_size, std::filesystem::file_size(path));
}

TEST(QuickCount, TwoCbvWithoutUsableIndexHasNoQuickCount) {
  TempDir dir;
  EXPECT_TRUE(std::holds_alternative<NoQuickCount>(
      quick_count(write_zip(dir, "none.2cbv", {{"base.2cbg", Bytes(40, 1)}}))));
  // The first index member decides even when it is short.
  EXPECT_TRUE(std::holds_alternative<NoQuickCount>(quick_count(write_zip(dir, 
      "short.2cbv", {{"a.2cbh", test::twocb_header(3, 12)}, {"b.2cbh", test::twocb_header(3)}}))));
  EXPECT_TRUE(std::holds_alternative<NoQuickCount>(quick_count(dir.write("notzip.2cbv", std::string(100, 'z')))));
}

struct CbvCase {
  const char* what;
  uint8_t record_size;
  std::vector<CbvMember> members;
  uint64_t games;
};

class CbvArchive : public testing::TestWithParam<CbvCase> {};

TEST_P(CbvArchive, GamesFromTheIndexMember) {
  TempDir dir;
  const auto& c = GetParam();
  const Bytes front = test::cbv_front(c.record_size, c.members);
  const QuickCount q = expect_quick(dir.write("db.cbv", front));
  EXPECT_EQ(q.games, c.games) << c.what;
  EXPECT_EQ(q.file_size, front.size());
}

// A size field needs 140 bytes in a short record and 173 in a long one, so 139, 140 and 173 test
// the borders. The count is size / 46 - 1, held at 0: 46 * 21 gives 20, 50 gives 0 and a negative
// size gives 0. The size 46 * 2^33 gives 2^33 - 1, which neither a 32-bit size nor a 32-bit count
// could hold. The name "cbh" has no dot and so is no index.
INSTANTIATE_TEST_SUITE_P(
    Cases, CbvArchive,
    testing::Values(
        CbvCase{"short layout", 140, {{"Base.cbg", 999999}, {"Base.cbh", 46 * 21}}, 20},
        CbvCase{"long layout", 173, {{"Base.cbh", 46ll * 1000001}}, 1000000},
        CbvCase{"long layout, 64-bit size", 200, {{"x.cbh", int64_t{46} << 33}}, (uint64_t{1} << 33) - 1},
        CbvCase{"name compared in lower case", 150, {{"BASE.CBH", 46 * 3}}, 2},
        CbvCase{"first index member decides", 140, {{"a.cbh", 46 * 5}, {"b.cbh", 46 * 50}}, 4},
        CbvCase{"index member with one record", 140, {{"a.cbh", 50}}, 0},
        CbvCase{"no index member", 140, {{"a.cbg", 46 * 5}, {"cbh", 46 * 5}}, 0},
        CbvCase{"negative size counts as 0", 140, {{"a.cbh", -46 * 5}}, 0},
        CbvCase{"records too short for the size field are skipped", 139, {{"a.cbh", 46 * 5}}, 0},
        CbvCase{"tiny records", 4, {{"a.cbh", 0}, {"b.cbh", 0}}, 0},
        CbvCase{"empty table", 140, {}, 0},
        CbvCase{"Windows-1252 name", 140, {{"J\xf6rg.cbh", 46 * 8}}, 7}),
    [](const testing::TestParamInfo<CbvCase>& i) { return test::case_name(i.param.what); });

// Seven bytes are one short of the 8-byte header. In the second file the table lacks its last
// byte; complete, it would give 5 - 1 = 4 games, but a cut table counts as zero while the true
// file size is still reported.
TEST(QuickCount, CbvTooShortForHeaderOrTableCountsZero) {
  TempDir dir;
  EXPECT_EQ(expect_quick(dir.write("a.cbv", Bytes(7, 0))).games, 0u);
  Bytes front = test::cbv_front(140, {{"a.cbh", 46 * 5}});
  front.pop_back();
  const QuickCount q = expect_quick(dir.write("b.cbv", front));
  EXPECT_EQ(q.games, 0u);
  EXPECT_EQ(q.file_size, front.size());
}

}  // namespace
}  // namespace tavrik
