// count and estimate of PGN text, and the answers, statuses and streams of both subcommands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "support/run_binary.h"
#include "count/count_command.h"
#include "count/pgn_text_count.h"
#include "count_fixture_files.h"
#include "pgn/game_assembler.h"
#include "support/book_corpus.h"
#include "support/case_name.h"

namespace tavrik {
namespace {

using test::run_tavrik;
using test::TempDir;

std::string game(int n) {
  return "[Event \"Game " + std::to_string(n) + "\"]\n[Site \"Here\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n\n";
}

PgnTextCount count_file(const std::string& path, std::optional<uint64_t> budget = std::nullopt) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  const PgnTextCount c = count_pgn_text(fd, budget);
  ::close(fd);
  return c;
}

// count_pgn_file cut into as many parts as `threads` allows, none smaller than one byte.
PgnTextCount count_file_in_parts(const std::string& path, size_t threads, size_t buffer_bytes = size_t{1} << 20) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  const PgnTextCount c = count_pgn_file(fd, static_cast<uint64_t>(size), PgnCountSplit{threads, 1, buffer_bytes});
  ::close(fd);
  return c;
}

uint64_t games_read(const std::string& text) {
  PgnGameAssembler assembler;
  uint64_t read = 0;
  assemble_pgn_games(text, assembler, [&](const PgnGameText&) {
    ++read;
    return true;
  });
  return read;
}

// The parts of a file counted at once add up to what the reader reads, wherever the cuts
// fall: games with comments across lines, CR LF ends, escape lines, unclosed comments.
TEST(PgnTextCount, PartsAddUpToTheReadersCount) {
  TempDir dir;
  for (uint64_t seed : {3, 4, 5}) {
    std::string text = book_test::make_corpus(300, seed);
    text += "[Event \"x\"]\n\n1. e4 { open\n\n[Event \"inside\"]\n[Site \"?\"]\n\n1. d4 *\n\n";
    text += "e4 {\n[%clk 0:01]\n[Event \"y\"]\n}\n\n[Event \"z\"]\r\r1. c4 *\r";
    const std::string path = dir.write("corpus.pgn", text);
    const uint64_t want = games_read(text);
    EXPECT_EQ(count_file(path).games, want);
    for (size_t threads : {2, 3, 16, 200, 5000}) {
      EXPECT_EQ(count_file_in_parts(path, threads).games, want) << threads << " parts, seed " << seed;
    }
    EXPECT_EQ(count_file_in_parts(path, 40, 300).games, want) << "small buffers, seed " << seed;
  }
}

TEST(PgnTextCount, CountsGamesAcrossBufferBoundaries) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 50; ++i) {
    text += game(i);
    // Long comment lines so that many lines straddle the 8 KiB read buffer.
    if (i % 7 == 0) {
      std::string comment(9000 + i, 'c');
      comment.front() = '{';
      comment.back() = '}';
      text.insert(text.size() - 1, comment + "\n");
    }
  }
  const PgnTextCount c = count_file(dir.write("a.pgn", text));
  EXPECT_EQ(c.games, 50u);
  EXPECT_EQ(c.bytes_read, text.size());
  EXPECT_EQ(c.read_error, 0);
}

TEST(PgnTextCount, LineEndsAndLastLineWithoutLineFeed) {
  TempDir dir;
  EXPECT_EQ(count_file(dir.write("crlf.pgn", "[Event \"a\"]\r\n\r\n1. e4 1-0\r\n\r\n[Event \"b\"]\r\n\r\n1. d4 0-1\r\n")).games, 2u);
  EXPECT_EQ(count_file(dir.write("nolf.pgn", game(1) + "[Event \"x\"]")).games, 2u);
  EXPECT_EQ(count_file(dir.write("empty.pgn", "")).games, 0u);
}

TEST(PgnTextCount, BudgetStopsAfterTheLineThatReachesIt) {
  TempDir dir;
  const std::string text = "%123456789\n%" + std::string(19, 'a') + "\n" + game(1);
  const PgnTextCount c = count_file(dir.write("a.pgn", text), 12);
  EXPECT_EQ(c.bytes_read, 11u + 21u);
  EXPECT_EQ(c.games, 0u);
  EXPECT_EQ(count_file(dir.write("b.pgn", text), 11).bytes_read, 11u);
}

// The count splits games as the PGN reader does: a game ends at a blank line after movetext
// or at a tag line after movetext; tags without movetext merge; escape lines do nothing.
struct SplitCase {
  const char* what;
  std::string text;
  uint64_t games;
};

class GameSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(GameSplit, CountMatchesTheReader) {
  TempDir dir;
  const auto& c = GetParam();
  const std::string path = dir.write("a.pgn", c.text);
  EXPECT_EQ(count_file(path).games, c.games) << c.what;
  // Cut into parts wherever a part may begin, with buffers small enough for long lines.
  for (size_t threads : {2, 5, 64}) {
    EXPECT_EQ(count_file_in_parts(path, threads, 256).games, c.games) << c.what << " in " << threads << " parts";
  }
  EXPECT_EQ(games_read(c.text), c.games) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameSplit,
    testing::Values(
        SplitCase{"games without an Event tag", "[White \"a\"]\n\n1. e4 1-0\n\n[White \"b\"]\n\n1. d4 0-1\n", 2},
        SplitCase{"split at a tag line, no blank line", "[Event \"a\"]\n1. e4 1-0\n[Event \"b\"]\n1. d4 0-1\n", 2},
        SplitCase{"blank line inside unfinished movetext", "[Event \"a\"]\n\n1. e4\n\ne5 1-0\n\n", 1},
        SplitCase{"two tag sections merge", "[Event \"a\"]\n\n[Site \"b\"]\n\n1. e4 *\n", 1},
        SplitCase{"lower-case and EventDate tags are tag lines", "[event \"a\"]\n\n1. e4 *\n\n[EventDate \"?\"]\n\n1. d4 *\n", 2},
        SplitCase{"indented tag is movetext", "[Event \"a\"]\n\n1. e4 *\n\n [Event \"b\"]\n1. d4 *\n", 2},
        SplitCase{"Event tag inside an open comment", "[Event \"a\"]\n\n1. e4 {note\n[Event \"x\n} e5 *\n", 1},
        SplitCase{"strict tag pair ends an open comment", "[Event \"a\"]\n\n1. e4 {note\n[Event \"b\"]\n\n1. d4 *\n", 2},
        SplitCase{"escape lines", "%comment\n[Event \"a\"]\n\n1. e4 *\n%x\n\n", 1},
        SplitCase{"byte-order mark on the first line", "\xEF\xBB\xBF[Event \"a\"]\n\n1. e4 *\n\n[Event \"b\"]\n\n1. d4 *\n", 2},
        SplitCase{"tags only at the end", "[Event \"a\"]\n\n1. e4 *\n\n[Event \"b\"]\n", 2},
        SplitCase{"CR LF line ends", "[Event \"a\"]\r\n\r\n1. e4 *\r\n\r\n[Event \"b\"]\r\n\r\n1. d4 *\r\n", 2},
        SplitCase{"lone CR line ends", "[Event \"a\"]\r\r1. e4 *\r\r[Event \"b\"]\r\r1. d4 *\r\r[Event \"c\"]\r1. c4 *", 3},
        SplitCase{"CR LF across the read buffer", "e4 *" + std::string(8187, ' ') + "\r\n\r\n[Event \"a\"]\r\n\r\n1. e4 *\r\n", 2},
        SplitCase{"lone CR at the end of the read buffer", "1-0" + std::string(8188, ' ') + "\r\r[Event \"a\"]\r\r1. e4 *\r", 2},
        // Lines longer than the read buffer are classified from their pieces.
        SplitCase{"long tag line after movetext", "e4 *\n[Event \"" + std::string(20000, 'v') + "\"]\n\nd4 *\n", 2},
        SplitCase{"long comment still open", "[Event \"a\"]\n\ne4 {" + std::string(20000, 'c') + "\n\n1-0\n\n[Event \"b\"]\n", 2},
        SplitCase{"long line ending in a result", "[Event \"a\"]\n\n" + std::string(20000, ' ') + "e4 1-0\n\n" +
                                                      std::string(20000, ' ') + "\n[Event \"b\"]\n", 2},
        SplitCase{"blank lines only", "\n\n\r\n", 0}),
    [](const testing::TestParamInfo<SplitCase>& i) { return test::case_name(i.param.what); });

// A descriptor on this process's memory: one page of PGN text, then an unmapped page, so
// the second read fails in the middle of the count.
TEST(PgnTextCount, ReadErrorInTheMiddleIsReported) {
  const long page = ::sysconf(_SC_PAGESIZE);
  auto* mem = static_cast<char*>(::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(mem, MAP_FAILED);
  ::munmap(mem + page, page);
  std::string text;
  while (text.size() + game(0).size() < static_cast<size_t>(page)) text += game(0);
  std::memset(mem, ' ', page);
  std::memcpy(mem, text.data(), text.size());
  const int fd = ::open("/proc/self/mem", O_RDONLY);
  if (fd < 0) {
    ::munmap(mem, page);
    GTEST_SKIP() << "no /proc/self/mem";
  }
  ASSERT_EQ(::lseek(fd, reinterpret_cast<off_t>(mem), SEEK_SET), reinterpret_cast<off_t>(mem));
  const PgnTextCount c = count_pgn_text(fd, std::nullopt);
  ::close(fd);
  ::munmap(mem, page);
  EXPECT_NE(c.read_error, 0);
  EXPECT_GT(c.games, 0u);
}

// A first line that never ends: the sample stops at twice the budget, whatever the size.
TEST(PgnTextCount, BudgetBoundsAnEndlessLine) {
  TempDir dir;
  const std::string path = dir.file("endless.pgn");
  {
    std::ofstream out(path, std::ios::binary);
    out << "[Event \"a\"]\n\n1. e4 " << std::string(3 << 20, 'x');
  }
  const PgnTextCount c = count_file(path, 262144);
  EXPECT_EQ(c.bytes_read, 2u * 262144);
  EXPECT_EQ(c.games, 1u);
  EXPECT_EQ(count_file(path).bytes_read, 12u + 1u + 6u + (3u << 20));
}

TEST(Estimate, Projection) {
  EXPECT_EQ(project_estimate(100, 262200, 1048576), 399u);
  EXPECT_EQ(project_estimate(7, 0, 0), 7u);        // nothing read: the count itself
  EXPECT_EQ(project_estimate(7, 500, 500), 7u);    // read to the end
  EXPECT_EQ(project_estimate(0, 262144, 1u << 30), 0u);
}

// 100 games of 2622 bytes: the line that crosses 256 KiB ends at byte 262200; the file goes
// on to 1 MiB.
std::string estimate_fixture() {
  const std::string block = "\n[Event \"G\"]\n\n1. e4 e5 {" + std::string(2592, 'x') + "} 1-0\n";
  EXPECT_EQ(block.size(), 2622u);
  std::string text;
  for (int i = 0; i < 100; ++i) text += block;
  for (int i = 0; i < 299; ++i) text += block;
  text += "\n" + std::string(1048576 - text.size() - 2, 'y') + "\n";
  EXPECT_EQ(text.size(), 1048576u);
  return text;
}

TEST(CountBinary, EstimateProjectsTheFirst256KiB) {
  TempDir dir;
  const std::string path = dir.write("big.pgn", estimate_fixture());
  const auto r = run_tavrik({"estimate", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\"estimated_games\":399,\"file_size\":1048576}\n");
  EXPECT_EQ(r.err, "");
}

TEST(CountBinary, SmallFileEstimateIsTheExactCount) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 12; ++i) text += game(i);
  const std::string path = dir.write("small.pgn", text);
  const auto count = run_tavrik({"count", path});
  EXPECT_EQ(count.status, 0);
  EXPECT_EQ(count.out, "{\"games\":12,\"file_size\":" + std::to_string(text.size()) + "}\n");
  EXPECT_EQ(count.err, "");
  const auto estimate = run_tavrik({"estimate", path});
  EXPECT_EQ(estimate.status, 0);
  EXPECT_EQ(estimate.out, "{\"estimated_games\":12,\"file_size\":" + std::to_string(text.size()) + "}\n");
  const std::string empty = dir.write("empty.pgn", "");
  EXPECT_EQ(run_tavrik({"count", empty}).out, "{\"games\":0,\"file_size\":0}\n");
  EXPECT_EQ(run_tavrik({"estimate", empty}).out, "{\"estimated_games\":0,\"file_size\":0}\n");
}

TEST(CountBinary, QuickCountsThroughTheBinary) {
  TempDir dir;
  const std::string si4 = write_zeros(dir, "db.si4", 182 + 3 * 47);
  EXPECT_EQ(run_tavrik({"count", si4}).out, "{\"games\":3,\"file_size\":323}\n");
  EXPECT_EQ(run_tavrik({"estimate", si4}).out, "{\"estimated_games\":3,\"file_size\":323}\n");
  // A 2CB index too short for its header is read as text.
  const std::string short_2cbh = dir.write("t.2cbh", "[Event \"a\"]\n");
  EXPECT_EQ(run_tavrik({"count", short_2cbh}).out, "{\"games\":1,\"file_size\":12}\n");
}

TEST(CountBinary, UnopenableOrUnreadableInputEndsWithStatus1) {
  TempDir dir;
  for (const char* sub : {"count", "estimate"}) {
    for (const char* name : {"games.pgn", "games.si4", "games.si5", "games.cbh", "games.2cbh", "games.2cbv", "games.cbv"}) {
      const std::string path = dir.file(name);
      const auto r = run_tavrik({sub, path});
      EXPECT_EQ(r.status, 1) << sub << " " << name;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "Cannot open " + path + ": No such file or directory\n");
    }
    const auto folder = run_tavrik({sub, dir.path()});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.out, "");
    EXPECT_EQ(folder.err, "Cannot open " + dir.str() + ": Is a directory\n");
    // A read that fails: the program's own memory file cannot be read from offset 0.
    const auto unreadable = run_tavrik({sub, "/proc/self/mem"});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.out, "");
    EXPECT_EQ(unreadable.err, "Cannot read /proc/self/mem: Input/output error\n");
  }
}

TEST(CountBinary, AnswerIntoClosedPipeEndsWith101) {
  TempDir dir;
  const std::string path = dir.write("a.pgn", game(1));
  for (const char* sub : {"count", "estimate"}) {
    const auto r = run_tavrik({sub, path}, test::StdoutMode::kClosedPipe);
    EXPECT_EQ(r.status, 101) << sub;
    EXPECT_EQ(r.err, "failed printing to stdout: Broken pipe\n");
  }
}

}  // namespace
}  // namespace tavrik
