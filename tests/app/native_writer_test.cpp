// The writer thread end to end: batches through the queue into database.db, read back with
// SQL after the database is closed; and the failure it hands back when it stops.
#include "native/writer_thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/duck_query.h"
#include "support/temp_dir.h"
#include "native/native_database.h"

namespace tavrik {
namespace {

using test::query_one;
using test::query_rows;
using test::TempDir;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Drives the writer thread as the importer does: batches built here are handed to its queue, the
// join waits until they are stored, and the file is reopened read-only to check the rows. The
// WriterSetup that the join returns still holds the database open, so it has to be destroyed
// before the file is reopened. The failure tests use a table with a primary key or a competing
// transaction, and run in a child process because a failed send ends the process. In each batch,
// games at even positions carry the label "b" and each game has exactly one annotation that is
// stored.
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
  // The configuration is taken by value, so setting the folder here leaves the caller's copy
  // alone.
  config.output_dir = folder;
  Result<std::optional<WriterSetup>> opened = open_native_database(config);
  EXPECT_TRUE(opened.is_ok()) << opened.status().message();
  // A failed open is recorded as a test failure and gives nullopt.
  return opened ? std::move(*opened) : std::nullopt;
}

DuckDatabase reopen(const std::string& folder) {
  auto db = DuckDatabase::open(folder + "/database.db", DuckAccess::kReadOnly);
  if (!db) ADD_FAILURE() << db.status().message();
  return std::move(*db);
}

std::optional<WriterSetup> join_or_fail(WriterHandle writer) {
  Result<std::optional<WriterSetup>> joined = join_writer(std::move(writer));
  if (!joined) {
    ADD_FAILURE() << joined.status().message();
    return std::nullopt;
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
    ASSERT_TRUE(hand_off_batch(writer, batch_of(next, games)).is_ok());
    next += games;
  }
  std::optional<WriterSetup> setup = join_or_fail(std::move(writer));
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
  for (int b = 0; b < 4; ++b) ASSERT_TRUE(hand_off_batch(writer, batch_of(1, 10)).is_ok());
  EXPECT_FALSE(join_or_fail(std::move(writer)).has_value());
}

TEST(Writer, AnEmptyImportLeavesEmptyTablesAndLabelsAlone) {
  TempDir dir;
  {
    WriterHandle writer = spawn_writer(open_in(dir.str())).value();
    std::optional<WriterSetup> setup = join_or_fail(std::move(writer));
    ASSERT_TRUE(setup.has_value());
  }
  {
    // Without --tag a game keeps no labels (NULL); a batch of games without annotations opens
    // no annotations appender.
    TempDir second;
    WriterHandle writer = spawn_writer(open_in(second.str())).value();
    GameBatch batch;
    batch.game_rows.emplace_back().game_id = 1;
    ASSERT_TRUE(hand_off_batch(writer, std::move(batch)).is_ok());
    join_or_fail(std::move(writer)).reset();
    DuckDatabase db = reopen(second.str());
    EXPECT_EQ(query_one(db.connection(), "SELECT tags IS NULL FROM games"), "true");
    EXPECT_EQ(query_one(db.connection(), "SELECT count(*) FROM annotations"), "0");
  }
  DuckDatabase db = reopen(dir.str());
  EXPECT_EQ(query_one(db.connection(), "SELECT count(*) FROM games"), "0");
  EXPECT_EQ(query_one(db.connection(), "SELECT count(*) FROM annotations"), "0");
}

// A games table keyed on game_id, so a repeated id makes DuckDB fail the flush.
std::optional<WriterSetup> open_keyed(const std::string& folder) {
  std::optional<WriterSetup> setup = open_in(folder);
  std::string keyed = games_table_statement();
  keyed.replace(keyed.find("game_id INTEGER NOT NULL"), 24, "game_id INTEGER PRIMARY KEY");
  EXPECT_TRUE(setup->connection.execute("DROP TABLE games").is_ok());
  EXPECT_TRUE(setup->connection.execute(keyed).is_ok());
  return setup;
}

// The writer's own message is the run's one message: the send that finds the writer gone
// adds nothing to it, and every later send gives the same.
TEST(WriterFailure, ADuckDbErrorIsTheNextSendsFailure) {
  TempDir dir;
  WriterHandle writer = spawn_writer(open_keyed(dir.str())).value();
  ASSERT_TRUE(hand_off_batch(writer, batch_of(1, 100)).is_ok());
  Status handed = hand_off_batch(writer, batch_of(1, 100));  // the same ids again
  for (int i = 0; handed.is_ok() && i < 1000; ++i)
    handed = hand_off_batch(writer, batch_of(1000 + i * 10, 10));
  EXPECT_EQ(handed.exit_status(), 101);
  EXPECT_THAT(handed.message(), StartsWith("Failed to flush appender: "));
  EXPECT_THAT(handed.message(), Not(HasSubstr("Failed to send")));
  EXPECT_THAT(handed.message(), Not(HasSubstr("panicked")));
  const Status again = hand_off_batch(writer, batch_of(5000, 10));
  EXPECT_EQ(again.message(), handed.message());
  const Result<std::optional<WriterSetup>> joined = join_writer(std::move(writer));
  EXPECT_EQ(joined.status().message(), handed.message());
}

// With the end marker queued before the writer stopped, the join reports that after the
// writer's message; when the writer was gone first, its message alone.
TEST(WriterFailure, AFailureBeforeTheJoinIsTheJoinsFailure) {
  TempDir dir;
  WriterHandle writer = spawn_writer(open_keyed(dir.str())).value();
  ASSERT_TRUE(hand_off_batch(writer, batch_of(1, 100)).is_ok());
  const Status handed = hand_off_batch(writer, batch_of(1, 100));
  const Status joined = handed.is_ok() ? join_writer(std::move(writer)).status() : handed;
  EXPECT_EQ(joined.exit_status(), 101);
  EXPECT_THAT(joined.message(), StartsWith("Failed to flush appender: "));
  const std::string& text = joined.message();
  if (text.find('\n') != std::string::npos) {
    EXPECT_THAT(text, EndsWith("\nWriter thread panicked"));
  }
  EXPECT_THAT(text, Not(HasSubstr("Failed to send")));
}

TEST(WriterFailure, AFailedCheckpointIsAnInternalFailure) {
  TempDir dir;
  std::optional<WriterSetup> setup = open_in(dir.str());
  // Another connection's open transaction with changes makes CHECKPOINT fail.
  std::optional<DuckConnection> other = setup->connection.connect_again();
  ASSERT_TRUE(other);
  duckdb_result result;
  for (const char* sql :
       {"BEGIN TRANSACTION", "INSERT INTO annotations (game_id, move_id) VALUES (1, 1)"}) {
    ASSERT_NE(duckdb_query(other->get(), sql, &result), DuckDBError) << sql;
    duckdb_destroy_result(&result);
  }
  WriterHandle writer = spawn_writer(std::move(setup)).value();
  ASSERT_TRUE(hand_off_batch(writer, batch_of(1, 10)).is_ok());
  const Status joined = join_writer(std::move(writer)).status();
  EXPECT_EQ(joined.exit_status(), 101);
  EXPECT_THAT(joined.message(), StartsWith("Failed to checkpoint database.db: "));
  EXPECT_THAT(joined.message(), EndsWith("\nWriter thread panicked"));
}

// A run that stops early stops the writer without the end marker (the batches still
// queued are dropped): ok, or the failure of a writer that stopped, alone.
TEST(WriterFailure, StoppingTheWriterGivesItsFailure) {
  TempDir dir;
  WriterHandle healthy = spawn_writer(open_in(dir.str())).value();
  ASSERT_TRUE(hand_off_batch(healthy, batch_of(1, 10)).is_ok());
  EXPECT_TRUE(stop_writer(std::move(healthy)).is_ok());

  TempDir keyed;
  WriterHandle writer = spawn_writer(open_keyed(keyed.str())).value();
  ASSERT_TRUE(hand_off_batch(writer, batch_of(1, 100)).is_ok());
  Status handed = hand_off_batch(writer, batch_of(1, 100));
  for (int i = 0; handed.is_ok() && i < 1000; ++i)
    handed = hand_off_batch(writer, batch_of(1000 + i * 10, 10));
  ASSERT_FALSE(handed.is_ok());
  const Status stopped = stop_writer(std::move(writer));
  EXPECT_EQ(stopped.exit_status(), 101);
  EXPECT_EQ(stopped.message(), handed.message());
}

}  // namespace
}  // namespace tavrik
