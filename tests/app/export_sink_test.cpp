// The PGN sink on batches of stand-in texts: order, chunk files and their names, skip and
// progress lines, and failures of output files.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "export/chunk_path.h"
#include "export/pgn_sink.h"
#include "export_test_db.h"

namespace tavrik {
namespace {

using test::read_file;
using test::TempDir;

// "G{id}\n" per game, or a skip with its reason.
ExportBatch batch_of(int32_t first, int32_t count, bool skipped = false) {
  // Ids run from first upwards without gaps, and game_ids[i] belongs to games[i], so both lists
  // must grow together.
  ExportBatch b;
  for (int32_t i = 0; i < count; ++i) {
    b.game_ids.push_back(first + i);
    if (skipped) {
      b.games.push_back({true, "bad \"move\""});
    } else {
      b.games.push_back({false, std::string("G").append(std::to_string(first + i)).append("\n")});
    }
  }
  return b;
}

SinkOutcome run_sink(PgnSink sink, std::vector<ExportBatch> batches) {
  auto [sender, receiver] = ExportChannel::make();
  SinkOutcome outcome;
  std::thread t([&, s = std::move(sink), r = std::move(receiver)]() mutable {
    outcome = pgn_sink_thread(std::move(s), std::move(r));
  });
  for (auto& b : batches) {
    // send fails once the receiver is gone, as after an output error; the remaining batches are
    // dropped, but the thread must still be joined.
    if (!sender.send(std::move(b))) break;
  }
  // Closing tells the sink that no batch follows; it has to come before the join, which waits for
  // the sink to finish. The thread writes outcome, so it may be read only after the join.
  sender.close();
  t.join();
  // The sink hands its last file back still open, so it must be flushed and closed here before a
  // test reads the text. The pointer is empty when no game was written.
  if (outcome.totals.file) {
    EXPECT_TRUE(outcome.totals.file->flush().is_ok());
    EXPECT_TRUE(outcome.totals.file->close().is_ok());
  }
  return outcome;
}

PgnSink sink_to(const std::string& path) {
  PgnSink s;
  s.output_path = path;
  return s;
}

TEST(PgnSink, GamesKeepBatchOrder) {
  std::string expected;
  for (int i = 1; i <= 250; ++i) expected.append("G").append(std::to_string(i)).append("\n");
  TempDir dir;
  std::vector<ExportBatch> batches;
  batches.push_back(batch_of(1, 100));
  batches.push_back(batch_of(101, 150));
  const SinkOutcome o = run_sink(sink_to(dir.file("out.pgn")), std::move(batches));
  ASSERT_EQ(o.kind, SinkOutcome::Kind::kTotals) << o.error;
  EXPECT_EQ(o.totals.games_written, 250u);
  EXPECT_EQ(read_file(dir.file("out.pgn")), expected);
}

TEST(PgnSink, ChunkFilesSplitAtTheLimit) {
  TempDir dir;
  PgnSink s = sink_to(dir.file("out/games.pgn"));
  s.chunked = true;
  s.max_games_per_file = 2;
  std::filesystem::create_directory(dir.file("out"));
  std::vector<ExportBatch> batches;
  batches.push_back(batch_of(1, 3));
  batches.push_back(batch_of(10, 1, true));  // skipped games neither count nor open files
  batches.push_back(batch_of(20, 2));
  // The limit counts written games across batches: 1 and 2 fill the first file, 3 and 20 the
  // second, and 21 opens the third.
  const SinkOutcome o = run_sink(std::move(s), std::move(batches));
  ASSERT_EQ(o.kind, SinkOutcome::Kind::kTotals) << o.error;
  EXPECT_EQ(o.totals.games_written, 5u);
  EXPECT_EQ(o.totals.games_skipped, 1u);
  EXPECT_EQ(read_file(dir.file("out/games-001.pgn")), "G1\nG2\n");
  EXPECT_EQ(read_file(dir.file("out/games-002.pgn")), "G3\nG20\n");
  EXPECT_EQ(read_file(dir.file("out/games-003.pgn")), "G21\n");
  EXPECT_FALSE(test::file_exists(dir.file("out/games.pgn")));
  EXPECT_FALSE(test::file_exists(dir.file("out/games-004.pgn")));
}

TEST(PgnSink, AllSkippedCreatesNoFile) {
  TempDir dir;
  std::vector<ExportBatch> batches;
  batches.push_back(batch_of(1, 4, true));
  const SinkOutcome o = run_sink(sink_to(dir.file("out.pgn")), std::move(batches));
  ASSERT_EQ(o.kind, SinkOutcome::Kind::kTotals);
  EXPECT_EQ(o.totals.games_written, 0u);
  EXPECT_EQ(o.totals.games_skipped, 4u);
  // A file is opened only for a written game, so skips alone leave neither a handle nor a path
  // behind.
  EXPECT_FALSE(o.totals.file);
  EXPECT_FALSE(test::file_exists(dir.file("out.pgn")));
}

TEST(PgnSink, ChunkNames) {
  // The number is padded to three digits and goes before the last extension. A name without one
  // gets .pgn, and a leading dot does not start an extension, so .pgn becomes .pgn-001.pgn. Where
  // the path leaves no usable name, as with / or a/.., games stands in for it.
  const struct {
    const char* output;
    uint64_t number;
    const char* path;
  } cases[] = {
      {"out/games.pgn", 1, "out/games-001.pgn"},
      {"out/games.pgn", 1000, "out/games-1000.pgn"},
      {"out/all", 2, "out/all-002.pgn"},
      {"games.pgn", 1, "games-001.pgn"},
      {"out/.pgn", 1, "out/.pgn-001.pgn"},
      {"a/b.tar.gz", 3, "a/b.tar-003.gz"},
      {"/x.pgn", 1, "/x-001.pgn"},
      {"out/dir/", 1, "out/dir-001.pgn"},
      {"/", 1, "./games-001.pgn"},
      {"", 1, "./games-001.pgn"},
      {"a/..", 1, "a/games-001.pgn"},
  };
  for (const auto& c : cases) EXPECT_EQ(chunk_path(c.output, c.number), c.path) << c.output;
}

TEST(PgnSink, SkipAndProgressLines) {
  TempDir dir;
  const std::string out = dir.file("out.pgn");
  // The sink prints its lines to stderr, so it runs in a child process whose output is captured;
  // the exit status carries the result back, 0 when 10000 games were written.
  auto body = [&](bool progress) {
    return [&, progress] {
      PgnSink s = sink_to(out);
      s.progress = progress;
      // 4999 + 1 + 5001 games make 10001. Skipped ones count as processed, so progress lines come
      // at 5000 and 10000, and the last game adds none.
      s.total = 10001;
      std::vector<ExportBatch> batches;
      batches.push_back(batch_of(1, 4999));
      batches.push_back(batch_of(7000, 1, true));  // the 5000th processed game
      batches.push_back(batch_of(8000, 5001));
      const SinkOutcome o = run_sink(std::move(s), std::move(batches));
      return o.kind == SinkOutcome::Kind::kTotals && o.totals.games_written == 10000 ? 0 : 1;
    };
  };
  const auto human = test::run_in_child(body(false));
  EXPECT_EQ(human.status, 0);
  EXPECT_EQ(human.err, "Skipped game 7000: bad \"move\"\n");
  const auto json = test::run_in_child(body(true));
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err,
            "{\"type\":\"skipped\",\"game_id\":7000,\"reason\":\"bad \\\"move\\\"\"}\n"
            "{\"type\":\"progress\",\"games\":5000,\"total\":10001}\n"
            "{\"type\":\"progress\",\"games\":10000,\"total\":10001}\n");
  EXPECT_EQ(human.out, "");
  EXPECT_EQ(json.out, "");
}

TEST(PgnSink, UnwritableOutputIsAnIoError) {
  TempDir dir;
  std::vector<ExportBatch> batches;
  batches.push_back(batch_of(1, 2));
  batches.push_back(batch_of(3, 2));
  batches.push_back(batch_of(5, 2));
  // The parent directory does not exist, so opening the file fails. With several batches to send,
  // the run must still end instead of blocking the sender.
  const SinkOutcome o = run_sink(sink_to(dir.file("missing/out.pgn")), std::move(batches));
  EXPECT_EQ(o.kind, SinkOutcome::Kind::kIoError);
  EXPECT_NE(o.error.find("No such file"), std::string::npos) << o.error;
}

}  // namespace
}  // namespace tavrik
