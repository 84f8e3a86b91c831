// The writer thread end to end: batches through the queue into database.db, read back with
// SQL after the database is closed; and the ways it stops on a failure.
#include "native/writer_thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "support/duck_query.h"
#include "support/temp_dir.h"
#include "native/native_database.h"

namespace tavrik {
namespace {

using test::query_one;
using test::query_rows;
using test::TempDir;

GameBatch batch_of(int32_t first_id, int games) {
  GameBatch batch = GameBatch::with_default_room();
  AnnotationRows notes;
  for (int i = 0; i < games; ++i) {
    GameRow& g = batch.game_rows.emplace_back();
    g.game_id = first_id + i;
    g.white = std::to_string(g.game_id).insert(0, 1, 'W');
    g.eco = "C20";
    g.move_tree = {0x0D24};
    if (i % 2 == 0) g.tags = std::vector<std::string>{"b"};
    notes.set_comment(notes.add(g.game_id, 1), "after e4");
    notes.add(g.game_id, 0);  // empty: not stored
  }
  batch.annotation_rows.add(std::move(notes));
  return batch;
}

std::optional<WriterSetup> open_in(const std::string& folder, ImportConfig config = {}) {
  config.output_dir = folder;
  Result<std::optional<WriterSetup>> opened = open_native_database(config);
  EXPECT_TRUE(opened.is_ok()) << opened.status().message();
  return opened ? std::move(*opened) : std::nullopt;
}

DuckDatabase reopen(const std::string& folder) {
  std::string error;
  auto db = DuckDatabase::open(folder + "/database.db", DuckAccess::kReadOnly, error);
  if (!db) ADD_FAILURE() << error;
  return std::move(*db);
}

// join_writer as the command layer ends a failure: its message, then its exit status.
std::optional<WriterSetup> join_or_exit(WriterHandle writer) {
  Result<std::optional<WriterSetup>> joined = join_writer(std::move(writer));
  if (!joined) {
    std::fprintf(stderr, "%s\n", joined.status().message().c_str());
    _exit(joined.status().exit_status());
  }
  return std::move(*joined);
}

TEST(Writer, StoresEveryBatchInOrderWithMergedLabels) {
  TempDir dir;
  ImportConfig config;
  config.tags = std::vector<std::string>{"a", "b", "a"};
  WriterHandle writer = spawn_writer(open_in(dir.str(), config)).value();
  int32_t next = 1;
  for (int b = 0; b < 5; ++b) {  // more batches than the queue holds
    const int games = 3000 + b;
    hand_off_batch(writer, batch_of(next, games));
    next += games;
  }
  std::optional<WriterSetup> setup = join_or_exit(std::move(writer));
  ASSERT_TRUE(setup.has_value());
  EXPECT_EQ(setup->eco_mode, EcoMode::kKeep);
  setup.reset();  // closes database.db

  DuckDatabase db = reopen(dir.str());
  const auto c = db.connection();
  EXPECT_EQ(query_one(c, "SELECT count(*) FROM games"), std::to_string(next - 1));
  EXPECT_EQ(query_one(c, "SELECT count(*) FROM annotations"), std::to_string(next - 1));
  const auto ids = query_rows(c, "SELECT game_id FROM games");
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i][0], std::to_string(i + 1));
  EXPECT_EQ(query_one(c, "SELECT tags::VARCHAR FROM games WHERE game_id = 1"), "[b, a]");
  EXPECT_EQ(query_one(c, "SELECT tags::VARCHAR FROM games WHERE game_id = 2"), "[a, b]");
  EXPECT_EQ(query_one(c, "SELECT count(*) FROM games WHERE eco = 'C20'"), std::to_string(next - 1));
}

TEST(Writer, WithoutOutputDiscardsBatchesAndReturnsNothing) {
  WriterHandle writer = spawn_writer(std::nullopt).value();
  for (int b = 0; b < 4; ++b) hand_off_batch(writer, batch_of(1, 10));
  EXPECT_FALSE(join_or_exit(std::move(writer)).has_value());
}

TEST(Writer, AnEmptyImportLeavesEmptyTablesAndLabelsAlone) {
  TempDir dir;
  {
    WriterHandle writer = spawn_writer(open_in(dir.str())).value();
    std::optional<WriterSetup> setup = join_or_exit(std::move(writer));
    ASSERT_TRUE(setup.has_value());
  }
  {
    // Without --tag a game keeps no labels (NULL); a batch of games without annotations opens
    // no annotations appender.
    TempDir second;
    WriterHandle writer = spawn_writer(open_in(second.str())).value();
    GameBatch batch;
    batch.game_rows.emplace_back().game_id = 1;
    hand_off_batch(writer, std::move(batch));
    join_or_exit(std::move(writer)).reset();
    DuckDatabase db = reopen(second.str());
    EXPECT_EQ(query_one(db.connection(), "SELECT tags IS NULL FROM games"), "true");
    EXPECT_EQ(query_one(db.connection(), "SELECT count(*) FROM annotations"), "0");
  }
  DuckDatabase db = reopen(dir.str());
  EXPECT_EQ(query_one(db.connection(), "SELECT count(*) FROM games"), "0");
  EXPECT_EQ(query_one(db.connection(), "SELECT count(*) FROM annotations"), "0");
}

// The failure paths run in a forked child: the writer thread starts there.

using WriterFailure = ::testing::Test;

// A games table keyed on game_id, so a repeated id makes DuckDB fail the flush.
std::optional<WriterSetup> open_keyed(const std::string& folder) {
  std::optional<WriterSetup> setup = open_in(folder);
  std::string keyed = games_table_statement();
  keyed.replace(keyed.find("game_id INTEGER NOT NULL"), 24, "game_id INTEGER PRIMARY KEY");
  if (!setup->connection.execute("DROP TABLE games").is_ok() || !setup->connection.execute(keyed).is_ok()) _exit(3);
  return setup;
}

TEST_F(WriterFailure, ADuckDbErrorStopsTheRunAtTheNextSend) {
  TempDir dir;
  EXPECT_EXIT(
      {
        WriterHandle writer = spawn_writer(open_keyed(dir.str())).value();
        hand_off_batch(writer, batch_of(1, 100));
        hand_off_batch(writer, batch_of(1, 100));  // the same ids again
        for (int i = 0; i < 1000; ++i) hand_off_batch(writer, batch_of(1000 + i * 10, 10));
        _exit(0);  // not reached: a send fails once the writer is gone
      },
      ::testing::ExitedWithCode(101),
      "Failed to flush appender: .*\n.*Failed to send batch to the writer thread");
}

TEST_F(WriterFailure, AFailureAfterTheEndMarkerIsReportedByTheJoin) {
  TempDir dir;
  EXPECT_EXIT(
      {
        WriterHandle writer = spawn_writer(open_keyed(dir.str())).value();
        hand_off_batch(writer, batch_of(1, 100));
        hand_off_batch(writer, batch_of(1, 100));
        join_or_exit(std::move(writer));
        _exit(0);
      },
      ::testing::ExitedWithCode(101),
      "Failed to flush appender: .*\n.*(Writer thread panicked|Failed to send the end)");
}

TEST_F(WriterFailure, AFailedCheckpointIsAnInternalFailure) {
  TempDir dir;
  EXPECT_EXIT(
      {
        std::optional<WriterSetup> setup = open_in(dir.str());
        // Another connection's open transaction with changes makes CHECKPOINT fail.
        std::optional<DuckConnection> other = setup->connection.connect_again();
        if (!other) _exit(3);
        duckdb_result result;
        for (const char* sql : {"BEGIN TRANSACTION", "INSERT INTO annotations (game_id, move_id) VALUES (1, 1)"}) {
          if (duckdb_query(other->get(), sql, &result) == DuckDBError) _exit(3);
          duckdb_destroy_result(&result);
        }
        WriterHandle writer = spawn_writer(std::move(setup)).value();
        hand_off_batch(writer, batch_of(1, 10));
        join_or_exit(std::move(writer));
        _exit(0);
      },
      ::testing::ExitedWithCode(101),
      "^Failed to checkpoint database.db: .*\nWriter thread panicked");
}

}  // namespace
}  // namespace tavrik
