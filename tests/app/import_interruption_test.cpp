// An import that does not run to its end: killed outright, stopped by SIGINT or SIGTERM, or
// cut short by a file size limit. Whatever is left in database.db must be whole games with
// all their annotations.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "import/import_interrupt.h"
#include "process_exit.h"
#include "support/duck_query.h"
#include "support/files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::Rows;
using test::TempDir;
using test::Child;

constexpr int kBatch = 400;

// Games whose every ply carries a long comment, so that storing a batch's annotations takes
// longer than its games. `count` games from game 1.
std::string games(int count) {
  static const char* const kPlies[] = {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7",
                                       "Re1", "b5", "Bb3", "d6", "c3", "O-O", "h3", "Nb8", "d4", "Nbd7"};
  const std::string comment(400, 'c');
  std::string out;
  for (int g = 0; g < count; ++g) {
    out += "[Event \"Game " + std::to_string(g + 1) + "\"]\n[Result \"*\"]\n\n";
    for (int p = 0; p < 20; ++p) {
      if (p % 2 == 0) out += std::to_string(p / 2 + 1) + ". ";
      out += std::string(kPlies[p]) + " {" + std::to_string(g) + " " + comment + "} ";
    }
    out += "*\n\n";
  }
  return out;
}

// Opens a database (replaying its write-ahead log, as after a crash) and runs one query.
Rows sql(const std::filesystem::path& db, const std::string& query) { return test::DuckFile(db.string()).rows(query); }

// game_id -> its number of annotation rows, for every game stored.
std::map<std::string, std::string> annotations_per_game(const std::filesystem::path& db) {
  std::map<std::string, std::string> out;
  for (const auto& row : sql(db, "SELECT g.game_id, (SELECT count(*) FROM annotations a WHERE a.game_id = g.game_id) "
                                 "FROM games g")) {
    out[row.at(0).value_or("NULL")] = row.size() > 1 ? row[1].value_or("NULL") : "missing";
  }
  return out;
}

// Every game stored has the annotations a full import of the same input gives it.
void expect_whole_games(const std::filesystem::path& db, const std::map<std::string, std::string>& full) {
  const auto stored = annotations_per_game(db);
  for (const auto& [game, count] : stored) {
    const auto it = full.find(game);
    ASSERT_NE(it, full.end()) << "game " << game;
    EXPECT_EQ(count, it->second) << "game " << game;
  }
  // Whole batches only (games commit in groups of whole batches; the group commits
  // themselves are cut off in BatchStore's crash test, this input is too small for one).
  EXPECT_EQ(stored.size() % kBatch, 0u) << stored.size();
}

class ImportInterruption : public testing::Test {
 protected:
  void SetUp() override {
    const auto r = test::run_tavrik({"-o", (dir_.path() / "full").string(), "--batch-size", std::to_string(kBatch)},
                                    test::StdoutMode::kCapture, input_);
    ASSERT_EQ(r.status, 0) << r.err;
    full_ = annotations_per_game(dir_.path() / "full" / "database.db");
    ASSERT_EQ(full_.size(), size_t{kBatches * kBatch + 1});
    ASSERT_EQ(full_.begin()->second, "20");
  }
  static constexpr int kBatches = 6;
  TempDir dir_;
  std::string input_ = games(kBatches * kBatch + 1);
  std::map<std::string, std::string> full_;
};

// Killed at once after the reader handed over batch 1, 2, ... : the writer is somewhere in
// its work on the batches before.
TEST_F(ImportInterruption, AKilledImportLeavesNoGameWithoutItsAnnotations) {
  for (int after = 1; after <= kBatches; ++after) {
    const auto out = dir_.path() / ("killed-" + std::to_string(after));
    Child child = test::start_tavrik({"-o", out.string(), "--progress", "--batch-size", std::to_string(kBatch)});
    // Up to the game after the batch: that one ends the batch's last game. Then the input
    // stays open and silent, so the reader is not further on when the kill comes.
    ASSERT_TRUE(child.feed(games(after * kBatch + 1)));
    ASSERT_TRUE(child.wait_for_line("\"games\":" + std::to_string(after * kBatch) + ",")) << child.err();
    child.send(SIGKILL);
    EXPECT_EQ(child.wait().signal, SIGKILL);
    expect_whole_games(out / "database.db", full_);
  }
}

struct Stop {
  int signal;
  int status;
  const char* name;
};

void PrintTo(const Stop& stop, std::ostream* os) { *os << stop.name; }

class ImportStop : public ImportInterruption, public testing::WithParamInterface<Stop> {};

// The signal comes while the reader waits for more input that never arrives: the run stops
// at once, keeps whole batches only, closes database.db properly (nothing left in a
// write-ahead log) and writes no manifest.
TEST_P(ImportStop, EndsAtABatchBoundaryWithItsStatus) {
  const Stop& stop = GetParam();
  const auto out = dir_.path() / "stopped";
  Child child = test::start_tavrik({"-o", out.string(), "--progress", "--batch-size", std::to_string(kBatch), "--error-log",
                     (dir_.path() / "errors.jsonl").string()});
  ASSERT_TRUE(child.feed(games(3 * kBatch + 1)));
  ASSERT_TRUE(child.wait_for_line("\"games\":" + std::to_string(3 * kBatch) + ",")) << child.err();
  child.send(stop.signal);
  const auto exit = child.wait();
  EXPECT_EQ(exit.status, stop.status) << child.err();
  EXPECT_TRUE(child.err().ends_with(std::string("}\nImport interrupted by ") + stop.name + "\n")) << child.err();
  EXPECT_FALSE(std::filesystem::exists(out / "database.db.wal"));
  EXPECT_FALSE(std::filesystem::exists(out / "database.meta"));
  expect_whole_games(out / "database.db", full_);
  EXPECT_LE(annotations_per_game(out / "database.db").size(), size_t{3 * kBatch});
}

INSTANTIATE_TEST_SUITE_P(Signals, ImportStop,
                         testing::Values(Stop{SIGINT, 130, "SIGINT"}, Stop{SIGTERM, 143, "SIGTERM"}),
                         [](const testing::TestParamInfo<Stop>& info) { return std::string(info.param.name); });

// A write beyond the file size limit is the program's own output failure, not a silent
// kill by SIGXFSZ.
TEST(ImportFileSizeLimit, IsAnOutputFailure) {
  TempDir dir;
  test::RunOptions options;
  options.stdout_mode = test::StdoutMode::kDiscard;
  options.file_size_bytes = 40 * 512;
  const auto r = test::run_tavrik({std::string(TAVRIK_SOURCE_DIR) + "/samples/classics.pgn", "-o", dir.file("db")}, options);
  ASSERT_EQ(r.signal, 0) << r.signal;
  EXPECT_EQ(r.status, 101);
  const std::string& err = r.err;
  EXPECT_NE(err.find("File too large"), std::string::npos) << err;
}

struct SecondSignal {
  int first;
  int second;
  int status;
  const char* name;
};

void PrintTo(const SecondSignal& s, std::ostream* os) { *os << s.name; }

class ImportSecondSignalDeathTest : public testing::TestWithParam<SecondSignal> {};

// A second signal ends the process at once, but as the first would have: its status and
// message, and the temporary folder of an archive removed.
TEST_P(ImportSecondSignalDeathTest, EndsAtOnceAsTheFirstWould) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must see this test's folder
  const SecondSignal& s = GetParam();
  TempDir dir;
  const std::string temp = dir.file("tavrik-1");
  std::filesystem::create_directories(temp + "/bmp");
  test::write_file(temp + "/bmp/p.bmp", std::string("p"));
  test::write_file(temp + "/cbg", std::string("g"));
  EXPECT_EXIT(
      {
        block_import_interrupts(exit_process_from_signal);
        take_import_interrupts();
        const FolderRemovedOnSignalExit named(temp);
        ::raise(s.first);
        if (import_interrupt() != s.first) ::_exit(1);
        ::raise(s.second);
        ::_exit(2);
      },
      testing::ExitedWithCode(s.status),
      std::string("Import interrupted by ") + (s.first == SIGINT ? "SIGINT" : "SIGTERM"));
  EXPECT_FALSE(std::filesystem::exists(temp));
}

INSTANTIATE_TEST_SUITE_P(Signals, ImportSecondSignalDeathTest,
                         testing::Values(SecondSignal{SIGINT, SIGINT, 130, "SIGINT_twice"},
                                         SecondSignal{SIGINT, SIGTERM, 130, "SIGINT_then_SIGTERM"},
                                         SecondSignal{SIGTERM, SIGINT, 143, "SIGTERM_then_SIGINT"}),
                         [](const testing::TestParamInfo<SecondSignal>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tavrik
