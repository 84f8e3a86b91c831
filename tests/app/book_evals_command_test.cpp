// make-book end to end through the binary: --evals with its debug log, the refusals that
// protect the inputs, the dump errors, and the --stats and --converge modes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "support/book_corpus.h"
#include "book_evals_support.h"
#include "book_test_util.h"
#include "support/run_binary.h"

namespace tavrik {
namespace {

using evals_test::code_of;
using evals_test::hex;
using evals_test::kE4;
using evals_test::key_of;
using evals_test::kS0;
using test::TempDir;

std::string game(const std::string& moves) {
  return "[Event \"Rated Blitz game\"]\n[WhiteElo \"2000\"]\n[BlackElo \"2000\"]\n"
         "[TimeControl \"180+0\"]\n\n" +
         moves + "\n\n";
}

// Ten games of each line: every (position, move) reaches the default floors.
std::string corpus() {
  std::string out;
  for (int i = 0; i < 10; ++i) {
    out += game("1. e4 e5 2. Nf3 Nc6 *");
    out += game("1. e4 c5 2. Nf3 *");
    out += game("1. d4 d5 *");
  }
  return out;
}

// The start position is sound; after 1.e4 the reply e7e5 is 240 worse for Black.
const std::string kDump =
    "{\"fen\":\"" + kS0 +
    "\",\"evals\":[{\"pvs\":[{\"cp\":30,\"line\":\"e2e4 e7e5\"},{\"cp\":20,\"line\":\"d2d4\"}],"
    "\"knodes\":10,\"depth\":30}]}\n"
    "{\"fen\":\"" +
    kE4 +
    "\",\"evals\":[{\"pvs\":[{\"cp\":20,\"line\":\"c7c5\"},{\"cp\":260,\"line\":\"e7e5\"}],"
    "\"knodes\":10,\"depth\":25}]}\n";

using test::lines_of;

class MakeBookEvals : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_file(input_, corpus());
    test::write_file(dump_, kDump);
  }
  test::RunResult run(std::vector<std::string> extra) {
    std::vector<std::string> args = {"make-book", "--input", input_, "--output", book_, "--threads", "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    return test::run_tavrik(args);
  }
  TempDir dir_{"make-book-evals"};
  std::string input_ = dir_.file("games.pgn");
  std::string dump_ = dir_.file("dump.jsonl");
  std::string book_ = dir_.file("book.bin");
};

TEST_F(MakeBookEvals, FiltersTheBookAndWritesTheDebugLog) {
  const std::string log = dir_.file("logs/deep/debug.jsonl");
  const auto r = run({"--evals", dump_, "--debug-log", log});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "{\"accepted_games\":30,\"entries\":8,\"bytes\":128}\n"
            "{\"filtered\":true,\"cut\":1,\"kept\":7,\"unpriced\":4}\n");
  EXPECT_EQ(std::filesystem::file_size(book_), 7u * 16);

  const auto lines = lines_of(test::read_file(log));
  ASSERT_EQ(lines.size(), 10u);
  struct stat st;
  ASSERT_EQ(::stat(dump_.c_str(), &st), 0);
  EXPECT_EQ(lines[0], "{\"bytes\":" + std::to_string(st.st_size) + ",\"mtime\":" +
                          std::to_string(st.st_mtim.tv_sec) + ",\"path\":\"dump.jsonl\",\"type\":\"evals_source\"}");
  const std::string cut_row = "{\"after_cp\":-260,\"cdepth\":null,\"gap\":240,\"key\":\"" + hex(key_of(kE4), 16) +
                              "\",\"move\":\"" + hex(code_of("e7e5"), 4) +
                              "\",\"n_book\":2,\"pdepth\":25,\"share\":0.5,\"src\":\"pv\",\"type\":\"gap\","
                              "\"verdict\":\"cut\",\"weight\":65535}";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), cut_row), 1) << test::read_file(log);
  EXPECT_EQ(lines[9],
            "{\"children_indexed\":0,\"cut\":1,\"debug_records\":9,\"dump_lines\":2,\"kept\":7,"
            "\"matched_lines\":2,\"parse_fail\":0,\"positions_emptied\":0,\"positions_indexed\":2,"
            "\"priced\":4,\"type\":\"filter_summary\",\"unpriced\":4}");

  // The same through zstd and without a log; --debug-log-limit 0 keeps only the summary.
  test::write_file(dir_.file("dump.jsonl.zst"), book_test::zstd_frame(kDump));
  const auto z = run({"--evals", dir_.file("dump.jsonl.zst"), "--debug-log", log, "--debug-log-limit", "0"});
  EXPECT_EQ(z.status, 0) << z.err;
  EXPECT_EQ(z.err, r.err);
  const auto capped = lines_of(test::read_file(log));
  ASSERT_EQ(capped.size(), 1u);
  EXPECT_NE(capped[0].find("\"debug_records\":9,"), std::string::npos);
}

// zstd files whose decoded length is a whole number of 8 KiB output buffers, as
// `head -c 1048576 games.pgn | zstd -c` writes them (no content size in the header).
TEST_F(MakeBookEvals, ZstdInputsOfWholeOutputBuffersAreRead) {
  const auto plain = run({"--evals", dump_});
  ASSERT_EQ(plain.status, 0) << plain.err;
  std::string games = corpus();
  games.append((8192 - games.size() % 8192) % 8192, '\n');
  std::string dump = kDump;
  dump.pop_back();
  dump.append((8192 - (dump.size() + 1) % 8192) % 8192, ' ');
  dump.push_back('\n');
  ASSERT_EQ(games.size() % 8192, 0u);
  ASSERT_EQ(dump.size() % 8192, 0u);
  const std::string games_zst = dir_.file("g.pgn.zst"), dump_zst = dir_.file("d.jsonl.zst");
  test::write_file(games_zst, book_test::zstd_frame_without_size(games));
  test::write_file(dump_zst, book_test::zstd_frame_without_size(dump));
  for (const std::string& input : {input_, games_zst}) {
    const auto r = test::run_tavrik(
        {"make-book", "--input", input, "--output", book_, "--threads", "2", "--evals", dump_zst});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, plain.err) << input;
  }
}

TEST_F(MakeBookEvals, DebugLogNeverOverwritesAnInput) {
  const std::string pgn = test::read_file(input_);
  auto r = run({"--evals", dump_, "--debug-log", dump_});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "make-book: --debug-log " + dump_ + " is the --evals file; refusing to overwrite it\n");
  EXPECT_EQ(test::read_file(dump_), kDump);
  // The same file under another name.
  const std::string link = dir_.file("link.pgn");
  std::filesystem::create_hard_link(input_, link);
  r = run({"--evals", dump_, "--debug-log", link});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "make-book: --debug-log " + link + " is the --input file; refusing to overwrite it\n");
  EXPECT_EQ(test::read_file(input_), pgn);
  EXPECT_FALSE(std::filesystem::exists(book_));
  // Nor the book, which would replace it: the same path, or a link to where the book goes.
  r = run({"--evals", dump_, "--debug-log", book_});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "make-book: --debug-log " + book_ + " is the --output file; refusing to overwrite it\n");
  const std::string to_book = dir_.file("to-book.jsonl");
  std::filesystem::create_symlink(book_, to_book);
  r = run({"--evals", dump_, "--debug-log", to_book});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "make-book: --debug-log " + to_book + " is the --output file; refusing to overwrite it\n");
  EXPECT_FALSE(std::filesystem::exists(book_));
  // Without --evals no log is opened, so nothing is refused.
  r = run({"--debug-log", link});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::read_file(input_), pgn);
}

TEST_F(MakeBookEvals, DumpAndLogFailures) {
  // An unwritable log: a warning, and the book is still built.
  auto r = run({"--evals", dump_, "--debug-log", dir_.str()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(lines_of(r.err).at(1), "Cannot write debug log " + dir_.str() + ": Is a directory");
  EXPECT_EQ(std::filesystem::file_size(book_), 7u * 16);
  std::filesystem::remove(book_);

  // A damaged dump: the error after the entry line, and no book.
  const std::string z = book_test::zstd_frame(kDump + kDump + kDump);
  test::write_file(dir_.file("bad.jsonl.zst"), z.substr(0, z.size() - 4));
  r = run({"--evals", dir_.file("bad.jsonl.zst")});
  EXPECT_EQ(r.status, 1);
  const auto lines = lines_of(r.err);
  ASSERT_EQ(lines.size(), 2u) << r.err;
  EXPECT_EQ(lines[1].rfind("Error scanning --evals dump " + dir_.file("bad.jsonl.zst") + ": ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(book_));

  r = run({"--evals", dir_.file("none.jsonl")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot read --evals file " + dir_.file("none.jsonl") + ": No such file or directory\n");
}

TEST_F(MakeBookEvals, StatsAndConvergeModes) {
  auto r = run({"--stats", "--evals", dump_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "{\"accepted_games\":30,\"positions\":6,\"entries\":8,\"bytes\":128}\n"
            "warning: --evals is ignored with --stats; the filter never runs before this returns\n"
            "ply 0: 1\nply 1: 2\nply 2: 2\nply 3: 1\n");
  EXPECT_FALSE(std::filesystem::exists(book_));

  // --converge wins over --stats and ignores --limit.
  r = run({"--converge", "30", "--stats", "--limit", "5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "checkpoint games<=30 accepted=30 entries=8 jaccard=0.0000 maxTV=0.0000\n"
            "checkpoint games<=60 accepted=30 entries=8 jaccard=1.0000 maxTV=0.0000\n"
            "reached end of input at 30 games\n");
  EXPECT_FALSE(std::filesystem::exists(book_));

  // A read error partway: an error, not a shorter count.
  const std::string z = book_test::zstd_frame(book_test::make_corpus(4000, 3));
  test::write_file(dir_.file("cut.pgn.zst"), z.substr(0, z.size() / 2));
  r = test::run_tavrik({"make-book", "--input", dir_.file("cut.pgn.zst"), "--output", book_, "--stats"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Error reading " + dir_.file("cut.pgn.zst") + ": ", 0), 0u) << r.err;
  EXPECT_EQ(lines_of(r.err).size(), 1u);
}

}  // namespace
}  // namespace tavrik
