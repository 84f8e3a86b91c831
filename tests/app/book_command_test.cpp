/*
 * Runs make-book both by calling run_make_book() and by starting the binary, and checks exit
 * status, standard error and the book file. The statuses are 0 for success, 1 for input that
 * cannot be read, 2 for an output that is the input itself, and 101 for internal failures.
 * Expected books come from an exact count of the same generated games, so the tests do not rest on
 * stored files.
 */
#include "book/make_book_command.h"

#include "action_drivers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/sanitizer_build.h"

#include <filesystem>
#include <string>

#include "book/book_select.h"
#include "book/book_tree.h"
#include "book_test_util.h"
#include "polyglot/book_file.h"
#include "support/book_corpus.h"
#include "support/full_stream.h"
#include "support/run_binary.h"

namespace tavrik {
namespace {

using test::TempDir;

struct CommandRun {
  int status;
  std::string err;
};

// What the run prints, with the message the command layer prints of a status that has one.
CommandRun run(const MakeBookOptions& o) {
  testing::internal::CaptureStderr();
  const Status status = run_make_book(o);
  std::string err = testing::internal::GetCapturedStderr();
  // Handled failures have already printed their line when run_make_book() returns, while internal
  // ones leave it to the caller. Adding the message here gives the tests the text a user would see
  // in both cases.
  if (!status.message().empty()) err += status.message() + "\n";
  return {status.exit_status(), err};
}

MakeBookOptions options(const std::string& in, const std::string& out) {
  MakeBookOptions o;
  o.input = in;
  o.output = out;
  // A fixed number of workers, where 0 would take as many as the machine has CPUs.
  o.threads = 3;
  return o;
}

class MakeBook : public ::testing::Test {
 protected:
  void SetUp() override {
    pgn_ = book_test::make_corpus(1500, 5);
    test::write_file(dir_.file("c.pgn"), pgn_);
  }
  // Each test has its own fixture object and so its own folder. The checks that a file does not
  // exist depend on this, as another test's output would make them fail.
  TempDir dir_{"make-book"};
  std::string pgn_;
};

TEST_F(MakeBook, WritesTheSelectedEntriesAsAPolyglotBook) {
  // The reference: exact counting and the same selection, written by the same writer.
  auto in = book_test::open_or_null(dir_.file("c.pgn"), 1);
  // These numbers, and the 8 and 0.02 of the selection, must be the defaults of MakeBookOptions,
  // because options() sets none of them.
  BookTree tree = new_book_tree(1800, 180, 20);
  read_pgn_stream(*in, tree, std::nullopt);
  const auto entries = select_book_entries(tree.move_counts, 8, 0.02);
  ASSERT_TRUE(write_polyglot_book(dir_.file("want.bin"), entries).is_ok());

  test::write_file(dir_.file("c.pgn.zst"), book_test::zstd_frame(pgn_));
  test::write_file(dir_.file("p.pgn.zst"), book_test::pzstd_file({pgn_.substr(0, 40000), pgn_.substr(40000)}));
  for (const char* input : {"c.pgn", "c.pgn.zst", "p.pgn.zst"}) {
    const CommandRun r = run(options(dir_.file(input), dir_.file("book.bin")));
    EXPECT_EQ(r.status, 0) << r.err;
    // A Polyglot entry is 16 bytes: 8 of key, 2 of move, 2 of weight and 4 of learn data. A book
    // of 100 entries thus reports 1600 bytes.
    EXPECT_EQ(r.err, "{\"accepted_games\":" + std::to_string(tree.accepted_games) + ",\"entries\":" +
                         std::to_string(entries.size()) + ",\"bytes\":" + std::to_string(16 * entries.size()) +
                         "}\n");
    EXPECT_EQ(test::read_file(dir_.file("book.bin")), test::read_file(dir_.file("want.bin"))) << input;
  }
  // Sorted by key, then move.
  const std::string bytes = test::read_file(dir_.file("book.bin"));
  ASSERT_EQ(bytes.size() % 16, 0u);
  // The first 10 bytes of an entry are key and move, stored big-endian, so comparing them as
  // strings orders them as numbers. The strict comparison also rules out two entries for the same
  // key and move.
  for (size_t at = 16; at < bytes.size(); at += 16) EXPECT_LT(bytes.substr(at - 16, 10), bytes.substr(at, 10));
}

TEST_F(MakeBook, NoAcceptedGameGivesAnEmptyBook) {
  MakeBookOptions o = options(dir_.file("c.pgn"), dir_.file("empty.bin"));
  o.min_elo = 4000;
  // The file exists beforehand with other content, so an empty book must replace it and not merely
  // skip the write.
  test::write_file(dir_.file("empty.bin"), "old");
  const CommandRun r = run(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "{\"accepted_games\":0,\"entries\":0,\"bytes\":0}\n");
  EXPECT_TRUE(std::filesystem::exists(dir_.file("empty.bin")));
  EXPECT_EQ(std::filesystem::file_size(dir_.file("empty.bin")), 0u);
}

TEST_F(MakeBook, RefusesToWriteOverItsInput) {
  // A hard link and a symbolic link name the same file by another path, so a comparison of the
  // path strings would miss both. Writing through either would destroy the games.
  ASSERT_EQ(::link(dir_.file("c.pgn").c_str(), dir_.file("hard.bin").c_str()), 0);
  std::filesystem::create_symlink(dir_.file("c.pgn"), dir_.file("soft.bin"));
  for (const char* out : {"c.pgn", "hard.bin", "soft.bin"}) {
    const CommandRun r = run(options(dir_.file("c.pgn"), dir_.file(out)));
    EXPECT_EQ(r.status, 2) << out;
    EXPECT_NE(r.err.find("is the --input file"), std::string::npos) << r.err;
    EXPECT_EQ(test::read_file(dir_.file("c.pgn")), pgn_);
  }
}

TEST_F(MakeBook, InputAndModeFailures) {
  const std::string out = dir_.file("o.bin");
  struct Case {
    const char* what;
    MakeBookOptions o;
    int status;
    std::string err;
  };
  MakeBookOptions missing = options(dir_.file("none.pgn"), out);
  MakeBookOptions evals = options(dir_.file("c.pgn"), out);
  evals.evals = dir_.file("no-evals.jsonl.zst");
  // Copied after the evals path is set, so the two cases differ only in stats, and the missing
  // file must be reported in both.
  MakeBookOptions evals_stats = evals;
  evals_stats.stats = true;
  test::write_file(dir_.file("bad.pgn.zst"), book_test::pzstd_file({pgn_}) + "\x50\x2A\x4D");

  const std::vector<Case> cases = {
      {"missing input", missing, 1, "Error reading " + dir_.file("none.pgn") + ": No such file or directory\n"},
      {"missing evals", evals, 1, "Cannot read --evals file " + evals.evals.value() + ": No such file or directory\n"},
      {"missing evals with --stats", evals_stats, 1,
       "Cannot read --evals file " + evals.evals.value() + ": No such file or directory\n"},
      {"broken pzstd", options(dir_.file("bad.pgn.zst"), out), 1,
       "Error reading " + dir_.file("bad.pgn.zst") + ": truncated pzstd frame header\n"},
  };
  for (const auto& c : cases) {
    const CommandRun r = run(c.o);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    // All cases share one output path, so a book left by any of them is caught here.
    EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
  }
}

// Internal failures come back unprinted with their message, for the command layer to end
// the run with.
TEST_F(MakeBook, AnUnwritableBookIsAnInternalFailure) {
  const MakeBookOptions o = options(dir_.file("c.pgn"), dir_.file("no/such/dir/b.bin"));
  const CommandRun r = run(o);
  EXPECT_EQ(r.status, 101);
  // The summary's closing brace comes first because that line is printed before the book is
  // written. It therefore appears even when the write fails.
  EXPECT_THAT(r.err, ::testing::EndsWith("}\nwrite book: No such file or directory\n"));
}

TEST_F(MakeBook, AThreadThatCannotStartIsAnInternalFailure) {
  if (test::kAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer's operator new reports, not throws";
  MakeBookOptions o = options(dir_.file("c.pgn"), dir_.file("t.bin"));
  o.threads = uint64_t{1} << 50;
  const CommandRun r = run(o);
  EXPECT_EQ(r.status, 101);
  // The whole output is this one line: no summary is printed when the workers cannot be had.
  EXPECT_EQ(r.err, "failed to spawn thread\n");
}

// A line that cannot be written ends the run as the printing failure, whichever line it is:
// a summary, a study's line, a handled failure's message.
TEST_F(MakeBook, ALineThatCannotBePrintedIsAnInternalFailure) {
  if (!test::FullStream::available()) GTEST_SKIP() << "no /dev/full";
  MakeBookOptions stats = options(dir_.file("c.pgn"), dir_.file("s.bin"));
  stats.stats = true;
  MakeBookOptions converge = options(dir_.file("c.pgn"), dir_.file("v.bin"));
  converge.converge = 500;
  const std::vector<std::pair<const char*, MakeBookOptions>> cases = {
      {"book", options(dir_.file("c.pgn"), dir_.file("b.bin"))},
      {"stats", stats},
      {"converge", converge},
      {"missing input", options(dir_.file("none.pgn"), dir_.file("m.bin"))},
      {"output over the input", options(dir_.file("c.pgn"), dir_.file("c.pgn"))},
  };
  for (const auto& [what, o] : cases) {
    // Declared outside the inner block so that the stream object is gone, and stderr usable again,
    // before the checks below report anything.
    Status status;
    {
      const test::FullStream full(stderr);
      status = run_make_book(o);
    }
    EXPECT_EQ(status.exit_status(), 101) << what;
    EXPECT_EQ(status.message(), "failed printing to stderr: No space left on device") << what;
  }
  EXPECT_EQ(test::read_file(dir_.file("c.pgn")), pgn_);
  // The summary line comes before the book is written: no book then.
  EXPECT_FALSE(std::filesystem::exists(dir_.file("b.bin")));
}

// The options a make-book without option values gets are the command line's defaults.
TEST(MakeBookOptionsDefaults, AreTheCommandLines) {
  // The defaults exist twice, in MakeBookOptions and in the parsed command. They are compared
  // field by field, so a new option needs its own line here.
  const MakeBookOptions mine;
  const MakeBookOptions given = make_book_options(command::MakeBook{});
  EXPECT_EQ(given.min_elo, mine.min_elo);
  EXPECT_EQ(given.min_base_seconds, mine.min_base_seconds);
  EXPECT_EQ(given.max_ply, mine.max_ply);
  EXPECT_EQ(given.min_count, mine.min_count);
  EXPECT_EQ(given.min_share, mine.min_share);
  EXPECT_EQ(given.limit, mine.limit);
  EXPECT_EQ(given.stats, mine.stats);
  EXPECT_EQ(given.converge, mine.converge);
  EXPECT_EQ(given.threads, mine.threads);
  EXPECT_EQ(given.evals, mine.evals);
  EXPECT_EQ(given.min_gap, mine.min_gap);
  EXPECT_EQ(given.max_after_cp, mine.max_after_cp);
  EXPECT_EQ(given.debug_log, mine.debug_log);
  EXPECT_EQ(given.debug_log_limit, mine.debug_log_limit);
}

TEST(MakeBookWorkers, ZeroMeansEveryConfiguredCpu) {
  EXPECT_EQ(book_worker_count(3), 3u);
  // sysconf gives -1 when it cannot tell the number, and the worker count must then be 1.
  // Configured CPUs include those that are offline.
  const long cpus = ::sysconf(_SC_NPROCESSORS_CONF);
  EXPECT_EQ(book_worker_count(0), static_cast<size_t>(cpus > 1 ? cpus : 1));
}

}  // namespace
}  // namespace tavrik

namespace tavrik {
namespace {

using BinaryRun = test::RunResult;

// make-book run by the binary, its standard output discarded.
BinaryRun run_binary(std::vector<std::string> args) {
  // args is taken by value, so the subcommand can be put in front without changing the caller's
  // list.
  args.insert(args.begin(), "make-book");
  return test::run_tavrik(args, test::StdoutMode::kDiscard);
}

TEST(MakeBookBinary, EndToEnd) {
  test::TempDir dir("make-book-bin");
  const std::string pgn = book_test::make_corpus(800, 9);
  test::write_file(dir.file("g.pgn"), pgn);
  test::write_file(dir.file("g.pgn.zst"), book_test::pzstd_file({pgn.substr(0, 1000), pgn.substr(1000)}));

  const BinaryRun plain = run_binary({"--input", dir.file("g.pgn"), "--output", dir.file("a.bin"), "--threads", "2"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  // rfind with position 0 can match only at the start, so this checks how the output begins
  // without searching the rest.
  EXPECT_EQ(plain.err.rfind("{\"accepted_games\":", 0), 0u) << plain.err;
  const BinaryRun framed =
      run_binary({"--input", dir.file("g.pgn.zst"), "--output", dir.file("b.bin"), "--threads", "0"});
  EXPECT_EQ(framed.status, 0) << framed.err;
  // The runs differ in compression and in thread count (2 against every CPU), and neither may
  // change the summary or, below, a byte of the book.
  EXPECT_EQ(framed.err, plain.err);
  const std::string book = test::read_file(dir.file("a.bin"));
  EXPECT_GT(book.size(), 0u);
  EXPECT_EQ(book, test::read_file(dir.file("b.bin")));

  const BinaryRun same = run_binary({"--input", dir.file("g.pgn"), "--output", dir.file("g.pgn")});
  EXPECT_EQ(same.status, 2);
  EXPECT_EQ(test::read_file(dir.file("g.pgn")), pgn);

  const BinaryRun unwritable =
      run_binary({"--input", dir.file("g.pgn"), "--output", dir.file("missing/b.bin")});
  EXPECT_EQ(unwritable.status, 101);
  EXPECT_NE(unwritable.err.find("write book: No such file or directory"), std::string::npos) << unwritable.err;

  const BinaryRun stats = run_binary({"--input", dir.file("g.pgn"), "--output", dir.file("s.bin"), "--stats"});
  EXPECT_EQ(stats.status, 0) << stats.err;
  EXPECT_EQ(stats.err.rfind("{\"accepted_games\":", 0), 0u) << stats.err;
  // With --stats only the line is printed, and no book is written although --output names one.
  EXPECT_FALSE(std::filesystem::exists(dir.file("s.bin")));
}

}  // namespace
}  // namespace tavrik
