// A full disk or a file-size limit reached while the store writes database.db: at whatever
// point the write fails (the first batch, a commit in between, the closing checkpoint) and
// on whichever of the store's connections, the run ends with status 101 and our own line
// naming the file and the system's reason, never with an abort from DuckDB's teardown or
// its stack trace. Cut points are fractions of the database an unlimited import writes.
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/scid_test_support.h"
#include "support/case_name.h"
#include "support/chessbase/import_fixture.h"
#include "support/files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::TempDir;

enum class Form { kPgn, kScid, kChessBase };

// `prefix` followed by the number (appended: "P" + std::to_string(n) trips a false
// -Wrestrict in GCC 12).
std::string numbered(const char* prefix, size_t n) {
  std::string text(prefix);
  text += std::to_string(n);
  return text;
}

// Knights out and back, a comment on every ply: many annotation rows, cut into parts that
// are appended on several connections.
std::string commented_pgn(size_t games) {
  static const char* const kMoves[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  std::string pgn;
  for (size_t g = 0; g < games; ++g) {
    pgn += "[Event \"" + numbered("E", g) + "\"]\n[White \"" + numbered("W", g) +
           "\"]\n[Result \"*\"]\n\n";
    for (size_t ply = 0; ply < 40; ++ply) {
      if (ply % 2 == 0) pgn += std::to_string(ply / 2 + 1) + ". ";
      pgn += std::string(kMoves[ply % 4]) + " {" + numbered("game ", g) + numbered(" ply ", ply) +
             "} ";
    }
    pgn += "*\n\n";
  }
  return pgn;
}

// A SCID 4 base of `n` one-move games, player i as White.
std::string write_scid(const TempDir& dir, size_t n) {
  using namespace test;
  Record r;
  put(r.moves, {0xCF});  // 1. e4
  const Bytes game = r.bytes();
  std::vector<ScidIndexEntry> entries(n);
  std::vector<Sn4Record> players;
  for (size_t i = 0; i < n; ++i) {
    entries[i].game_length = static_cast<uint32_t>(game.size());
    entries[i].white = static_cast<uint32_t>(i);
    entries[i].black = static_cast<uint32_t>(n);
    players.push_back({static_cast<uint32_t>(i), numbered("P", i), i == 0 ? 0u : 1u});
  }
  const std::string stem = dir.file("base");
  test::write_file(stem + ".si4", si4_file(entries));
  test::write_file(stem + ".sn4", sn4_file({players}));
  test::write_file(stem + ".sg4", game);
  return stem + ".si4";
}

// A classic ChessBase database of commented games.
std::string write_chessbase(const TempDir& dir, size_t games) {
  test::FixtureDatabase db;
  for (size_t g = 0; g < games; ++g) {
    std::vector<test::FixtureNote> notes;
    for (uint32_t key = 1; key <= 24; ++key) {
      notes.push_back({key, numbered("game ", g) + numbered(" move ", key), "", 0});
    }
    std::string moves;
    for (int round = 0; round < 6; ++round) moves += "g1f3 g8f6 f3g1 f6g8 ";
    db.game(test::fixture_game(numbered("W", g), "B", moves, 1, notes));
  }
  return test::write_loose_parts(dir.file("cb"), "Base", test::classic_parts(db));
}

const char* form_name(Form form) {
  switch (form) {
    case Form::kPgn: return "PGN";
    case Form::kScid: return "SCID";
    case Form::kChessBase: return "ChessBase";
  }
  return "";
}

// The input of each form, written on first use, with the database an unlimited import
// makes of it.
struct Input {
  std::string path;
  std::string database;
  uint64_t database_bytes = 0;
};

const Input& input(Form form) {
  static TempDir dir("full-disk-inputs");
  static std::map<Form, Input> inputs;
  auto found = inputs.find(form);
  if (found != inputs.end()) return found->second;
  Input made;
  switch (form) {
    case Form::kPgn: made.path = dir.write("games.pgn", commented_pgn(5000)); break;
    case Form::kScid: made.path = write_scid(dir, 40000); break;
    case Form::kChessBase: made.path = write_chessbase(dir, 3000); break;
  }
  // The store's parallel commits lay the file out a little differently from run to run
  // (sizes seen to differ by 9 %): the smallest of three runs is the reference.
  for (int run = 0; run < 3; ++run) {
    const std::string out = dir.file(numbered("full-", run) + form_name(form));
    const test::RunResult r = test::run_tavrik({made.path, "-o", out}, test::StdoutMode::kDiscard);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string database = out + "/database.db";
    if (!std::filesystem::exists(database)) continue;
    const uint64_t bytes = std::filesystem::file_size(database);
    if (made.database.empty() || bytes < made.database_bytes) {
      made.database = database;
      made.database_bytes = bytes;
    }
  }
  return inputs.emplace(form, std::move(made)).first->second;
}

struct Cut {
  Form form;
  const char* where;  // for the case name
  double share;       // of the unlimited database's size; 0: `bytes` alone
  uint64_t bytes;
};

std::string cut_name(const Cut& cut) {
  return test::case_name(std::string(form_name(cut.form)) + " " + cut.where);
}

uint64_t limit_of(const Cut& cut) {
  if (cut.share == 0) return cut.bytes;
  return static_cast<uint64_t>(cut.share * static_cast<double>(input(cut.form).database_bytes));
}

// What every cut must show: status 101, the writer's line naming the file and the reason,
// and after it at most the join's report that the writer had stopped (when the end of the
// input reached the writer first); nothing of DuckDB's teardown.
void expect_reported_failure(const test::RunResult& r, const std::string& reason) {
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.status, 101) << r.err;
  EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("exception_type"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Stack Trace"), std::string::npos) << r.err;
  const std::vector<std::string> lines = test::lines_of(r.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_LE(lines.size(), 2u) << r.err;
  if (lines.size() == 2) {
    EXPECT_EQ(lines[1], "Writer thread panicked") << r.err;
  }
  EXPECT_TRUE(std::regex_search(
      lines[0], std::regex("^[A-Z][^\"]*: .*\"[^\"]*/database\\.db(\\.wal)?\": " + reason + "$")))
      << lines[0];
}

const std::vector<Cut> kCuts = {
    {Form::kPgn, "at the first write", 0, 16 * 1024},
    {Form::kPgn, "at a tenth of the database", 0.1, 0},
    {Form::kPgn, "at a third of the database", 0.34, 0},
    {Form::kPgn, "at two thirds of the database", 0.67, 0},
    {Form::kPgn, "short of the whole database", 0.85, 0},
    {Form::kScid, "at the first write", 0, 16 * 1024},
    {Form::kScid, "at a third of the database", 0.34, 0},
    {Form::kScid, "short of the whole database", 0.85, 0},
    {Form::kChessBase, "at the first write", 0, 16 * 1024},
    {Form::kChessBase, "at a tenth of the database", 0.1, 0},
    {Form::kChessBase, "at a third of the database", 0.34, 0},
    {Form::kChessBase, "at two thirds of the database", 0.67, 0},
    {Form::kChessBase, "short of the whole database", 0.85, 0},
};

class ImportFileSizeCut : public testing::TestWithParam<Cut> {};

TEST_P(ImportFileSizeCut, EndsWithTheFileAndTheReason) {
  const Cut& cut = GetParam();
  TempDir dir;
  test::RunOptions options;
  options.stdout_mode = test::StdoutMode::kDiscard;
  options.file_size_bytes = limit_of(cut);
  const test::RunResult r = test::run_tavrik({input(cut.form).path, "-o", dir.file("db")}, options);
  expect_reported_failure(r, "File too large");
}

INSTANTIATE_TEST_SUITE_P(Cuts, ImportFileSizeCut, testing::ValuesIn(kCuts),
                         [](const testing::TestParamInfo<Cut>& info) {
                           return cut_name(info.param);
                         });

// Small batches of commented games (each batch's annotations commit at once): the writer
// stops while the reader still has many to hand over. The send that finds it gone ends the
// run with the writer's failure and adds no line of its own.
TEST(ImportWriterStopsEarly, ItsLineIsTheRunsOneMessage) {
  for (const Form form : {Form::kPgn, Form::kChessBase}) {
    SCOPED_TRACE(form_name(form));
    TempDir dir;
    test::RunOptions options;
    options.stdout_mode = test::StdoutMode::kDiscard;
    options.file_size_bytes =
        static_cast<uint64_t>(0.1 * static_cast<double>(input(form).database_bytes));
    const test::RunResult r =
        test::run_tavrik({input(form).path, "-o", dir.file("db"), "--batch-size", "100"}, options);
    expect_reported_failure(r, "File too large");
    EXPECT_EQ(test::lines_of(r.err).size(), 1u) << r.err;
  }
}

// A small file system of its own; the test is skipped where mounting is not allowed.
class FullFileSystem : public testing::Test {
 protected:
  void mount_of(uint64_t bytes) {
    mount_ = dir_.file("disk");
    std::filesystem::create_directories(mount_);
    const std::string size = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", mount_.c_str(), "tmpfs", 0, size.c_str()) != 0) {
      const int error = errno;
      mount_.clear();
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(error);
    }
  }
  void TearDown() override {
    if (!mount_.empty()) ::umount2(mount_.c_str(), MNT_DETACH);
  }
  TempDir dir_;
  std::string mount_;
};

class ImportOnFullDisk : public FullFileSystem, public testing::WithParamInterface<Cut> {};

TEST_P(ImportOnFullDisk, EndsWithTheFileAndTheReason) {
  const Cut& cut = GetParam();
  // The folder's own room and the database.meta need a few blocks beside the database.
  mount_of(limit_of(cut) + 8 * 1024);
  if (mount_.empty()) return;
  test::RunOptions options;
  options.stdout_mode = test::StdoutMode::kDiscard;
  const test::RunResult r = test::run_tavrik({input(cut.form).path, "-o", mount_ + "/db"}, options);
  expect_reported_failure(r, "No space left on device");
}

INSTANTIATE_TEST_SUITE_P(Cuts, ImportOnFullDisk, testing::ValuesIn(kCuts),
                         [](const testing::TestParamInfo<Cut>& info) {
                           return cut_name(info.param);
                         });

// The export writes through its own files: a full output disk is its output failure.
TEST(ExportFileSizeCut, IsTheOutputFailure) {
  TempDir dir;
  test::RunOptions options;
  options.stdout_mode = test::StdoutMode::kDiscard;
  options.file_size_bytes = 16 * 1024;
  const test::RunResult r =
      test::run_tavrik({"export", input(Form::kPgn).database, "-o", dir.file("out.pgn")}, options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Export failed: File too large\n");
}

class ExportOnFullDisk : public FullFileSystem {};

TEST_F(ExportOnFullDisk, IsTheOutputFailure) {
  mount_of(64 * 1024);
  if (mount_.empty()) return;
  const test::RunResult r = test::run_tavrik({"export", input(Form::kPgn).database, "-o",
                                              mount_ + "/out.pgn", "--max-games-per-file", "100"},
                                             test::StdoutMode::kDiscard);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Export failed: No space left on device\n");
}

}  // namespace
}  // namespace tavrik
