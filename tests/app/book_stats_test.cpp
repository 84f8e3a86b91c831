// --stats and --converge: the summary and histogram lines, the checkpoint lines with
// their four-decimal figures, the end of the study, and read errors reported as errors.
#include <gtest/gtest.h>

#include <sstream>

#include "book/book_stats.h"
#include "support/book_corpus.h"
#include "book_test_util.h"

namespace tavrik {
namespace {

using test::TempDir;

std::string game(const std::string& event, const std::string& moves) {
  return "[Event \"" + event +
         "\"]\n[WhiteElo \"2000\"]\n[BlackElo \"2000\"]\n[TimeControl \"180+0\"]\n\n" + moves +
         "\n\n";
}

const std::string kSmall = game("Rated Blitz game", "1. e4 e5 2. Nf3 *") +
                           game("Rated Blitz game", "1. e4 c5 *") + game("Casual game", "1. d4 *");

BookStudySettings loose() {
  BookStudySettings s;
  s.min_count = 1;
  s.min_share = 0;
  return s;
}

struct Captured {
  int status;
  std::string err;
};

template <typename F>
Captured captured(F&& f) {
  testing::internal::CaptureStderr();
  const Status status = f();
  // What the command layer prints of it: the message of a status that has one.
  std::string err = testing::internal::GetCapturedStderr();
  if (!status.message().empty()) err += status.message() + "\n";
  return Captured{status.exit_status(), err};
}

BookEntry entry(uint64_t key, uint16_t move, uint16_t weight) { return BookEntry{key, move, weight}; }

TEST(BookStats, SummaryWarningAndHistogram) {
  TempDir dir("stats");
  const std::string path = dir.file("games.pgn");
  test::write_file(path, kSmall);
  // Positions before each counted move: the start (ply 0), 1.e4 (ply 1), 1.e4 e5 (ply 2).
  Captured r = captured([&] { return run_book_stats(path, 1, std::nullopt, loose(), false); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "{\"accepted_games\":2,\"positions\":3,\"entries\":4,\"bytes\":64}\n"
            "ply 0: 1\nply 1: 1\nply 2: 1\n");

  BookStudySettings two = loose();
  two.min_count = 2;
  r = captured([&] { return run_book_stats(path, 1, std::uint64_t{1}, two, true); });
  EXPECT_EQ(r.err,
            "{\"accepted_games\":1,\"positions\":3,\"entries\":0,\"bytes\":0}\n"
            "warning: --evals is ignored with --stats; the filter never runs before this returns\n"
            "ply 0: 1\nply 1: 1\nply 2: 1\n");

  test::write_file(path, game("Casual game", "1. d4 *"));
  r = captured([&] { return run_book_stats(path, 1, std::nullopt, loose(), false); });
  EXPECT_EQ(r.err, "{\"accepted_games\":0,\"positions\":0,\"entries\":0,\"bytes\":0}\n");
}

TEST(BookStats, MissingAndDamagedInputs) {
  TempDir dir("stats-bad");
  Captured r = captured([&] { return run_book_stats(dir.file("none.pgn"), 1, std::nullopt, loose(), false); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error reading " + dir.file("none.pgn") + ": No such file or directory\n");

  // A zstd file cut short: the games before the damage are read, then the stream fails.
  // That is an error, not the statistics of part of the input.
  const std::string path = dir.file("games.pgn.zst");
  const std::string z = book_test::zstd_frame(book_test::make_corpus(300, 5));
  test::write_file(path, z.substr(0, z.size() - 20));
  r = captured([&] { return run_book_stats(path, 2, std::nullopt, loose(), false); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Error reading " + path + ": ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("accepted_games"), std::string::npos);
}

TEST(BookConverge, CheckpointsUntilTheInputRunsOut) {
  TempDir dir("converge");
  const std::string path = dir.file("games.pgn");
  std::string text;
  for (int i = 0; i < 5; ++i) text += game("Rated Blitz game", "1. e4 e5 *");
  test::write_file(path, text);

  // 5 games, every 2: checkpoints 2, 4, 6; the third reads 5 < 6 and ends the study.
  Captured r = captured([&] { return run_convergence_study(path, 2, 1, loose(), false); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "checkpoint games<=2 accepted=2 entries=2 jaccard=0.0000 maxTV=0.0000\n"
            "checkpoint games<=4 accepted=4 entries=2 jaccard=1.0000 maxTV=0.0000\n"
            "checkpoint games<=6 accepted=5 entries=2 jaccard=1.0000 maxTV=0.0000\n"
            "reached end of input at 5 games\n");

  // Exactly 2N games: one more checkpoint reads the same games again.
  r = captured([&] { return run_convergence_study(path, 5, 1, loose(), true); });
  EXPECT_EQ(r.err,
            "warning: --evals is ignored with --converge; convergence checkpoints return before the filter runs\n"
            "checkpoint games<=5 accepted=5 entries=2 jaccard=0.0000 maxTV=0.0000\n"
            "checkpoint games<=10 accepted=5 entries=2 jaccard=1.0000 maxTV=0.0000\n"
            "reached end of input at 5 games\n");

  // An empty book at the first checkpoint has jaccard 1.
  test::write_file(path, game("Casual game", "1. d4 *"));
  r = captured([&] { return run_convergence_study(path, 3, 1, loose(), false); });
  EXPECT_EQ(r.err,
            "checkpoint games<=3 accepted=0 entries=0 jaccard=1.0000 maxTV=0.0000\n"
            "reached end of input at 1 games\n");

  r = captured([&] { return run_convergence_study(path, 0, 1, loose(), false); });
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "make-book: --converge must be at least 1\n");
}

TEST(BookConverge, ReadErrorAfterEarlierCheckpoints) {
  TempDir dir("converge-bad");
  const std::string path = dir.file("games.pgn.zst");
  // Many zstd blocks, so the games before the cut decode.
  const std::string z = book_test::zstd_frame(book_test::make_corpus(4000, 9));
  test::write_file(path, z.substr(0, z.size() * 3 / 4));
  Captured r = captured([&] { return run_convergence_study(path, 500, 1, BookStudySettings{}, false); });
  EXPECT_EQ(r.status, 1);
  std::istringstream lines(r.err);
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  ASSERT_GE(got.size(), 2u) << r.err;
  EXPECT_EQ(got[0].rfind("checkpoint games<=500 ", 0), 0u);
  EXPECT_EQ(got.back().rfind("Error reading " + path + ": ", 0), 0u) << r.err;
  for (size_t i = 0; i + 1 < got.size(); ++i) EXPECT_EQ(got[i].rfind("checkpoint", 0), 0u);

  r = captured([&] { return run_convergence_study(dir.file("none.pgn"), 10, 1, loose(), false); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error reading " + dir.file("none.pgn") + ": No such file or directory\n");
}

TEST(BookConverge, FourDecimalRounding) {
  // Exact ties round to even, as the exact decimal value of the double decides.
  EXPECT_EQ(checkpoint_line(100, 7, 3, 1.0 / 32, 3.0 / 32),
            "checkpoint games<=100 accepted=7 entries=3 jaccard=0.0312 maxTV=0.0938");
  // Otherwise the binary value decides: 0.00015 lies below the half, 0.00025 above it.
  EXPECT_EQ(checkpoint_line(1, 0, 0, 0.00015, 0.00025),
            "checkpoint games<=1 accepted=0 entries=0 jaccard=0.0001 maxTV=0.0003");
  EXPECT_EQ(checkpoint_line(1, 0, 0, 2.0 / 3, 0.12345),
            "checkpoint games<=1 accepted=0 entries=0 jaccard=0.6667 maxTV=0.1235");
  EXPECT_EQ(checkpoint_line(1, 0, 0, 0.99996, 0.0),
            "checkpoint games<=1 accepted=0 entries=0 jaccard=1.0000 maxTV=0.0000");
}

TEST(BookConverge, JaccardAndTotalVariation) {
  const std::vector<BookEntry> a = {entry(1, 10, 100), entry(1, 20, 100), entry(2, 10, 50)};
  // Same pairs, other weights: jaccard 1, a positive distance.
  const std::vector<BookEntry> b = {entry(1, 10, 300), entry(1, 20, 100), entry(2, 10, 7)};
  EXPECT_DOUBLE_EQ(jaccard_index(a, b), 1.0);
  EXPECT_DOUBLE_EQ(max_total_variation(move_distributions(a), move_distributions(b)), 0.25);
  // A new position lowers jaccard and leaves the distance alone.
  std::vector<BookEntry> c = b;
  c.push_back(entry(3, 1, 9));
  EXPECT_DOUBLE_EQ(jaccard_index(a, c), 3.0 / 4);
  EXPECT_DOUBLE_EQ(max_total_variation(move_distributions(a), move_distributions(c)), 0.25);
  // (0.5, 0.5) before, (1.0) now: 0.5.
  const std::vector<BookEntry> d = {entry(1, 10, 5), entry(2, 10, 50)};
  EXPECT_DOUBLE_EQ(max_total_variation(move_distributions(a), move_distributions(d)), 0.5);
  // A move only in the new book counts with its whole share.
  const std::vector<BookEntry> e = {entry(1, 30, 1), entry(2, 10, 1)};
  EXPECT_DOUBLE_EQ(max_total_variation(move_distributions(a), move_distributions(e)), 1.0);
  EXPECT_DOUBLE_EQ(jaccard_index(a, e), 1.0 / 4);
  EXPECT_DOUBLE_EQ(jaccard_index({}, {}), 1.0);
  EXPECT_DOUBLE_EQ(jaccard_index({}, a), 0.0);
  EXPECT_DOUBLE_EQ(max_total_variation(move_distributions({}), move_distributions(a)), 0.0);

  const MoveShares shares = move_distributions(a);
  ASSERT_EQ(shares.at(1).size(), 2u);
  EXPECT_DOUBLE_EQ(shares.at(1)[0].share, 0.5);
  EXPECT_DOUBLE_EQ(shares.at(2)[0].share, 1.0);
}

TEST(BookStats, PlyHistogramCountsEachPositionOnce) {
  const std::unordered_map<uint64_t, uint16_t> positions = {{1, 0}, {2, 1}, {3, 4}, {4, 1}, {5, 4}, {6, 4}};
  EXPECT_EQ(ply_histogram(positions),
            (std::vector<std::pair<uint16_t, uint32_t>>{{0, 1}, {1, 2}, {4, 3}}));
  EXPECT_TRUE(ply_histogram({}).empty());
}

}  // namespace
}  // namespace tavrik
