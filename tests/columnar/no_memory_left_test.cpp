// The writers and the store when DuckDB runs out of memory part way (under ulimit -v): a
// failure as a status (or a bad_alloc, which their callers catch), never a crash.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "columnar/batch_store.h"
#include "columnar/duck_database.h"
#include "columnar/table_schema.h"
#include "columnar/table_writer.h"
#include "support/exhausted_memory.h"
#include "support/run_binary.h"
#include "support/sanitizer_build.h"

namespace tavrik {
namespace {

// Child statuses besides 0 (every step ended as a status or a bad_alloc).
constexpr int kNoDatabase = 2;
constexpr int kNoCap = 3;

std::vector<GameRow> some_games(size_t n) {
  std::vector<GameRow> rows(n);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].game_id = static_cast<int32_t>(i + 1);
    rows[i].white = "a player whose name is longer than twelve bytes";
    rows[i].move_tree.assign(40, static_cast<MoveCode>(0x0D24));
  }
  return rows;
}

AnnotationRows some_annotations(size_t n) {
  AnnotationRows rows;
  for (size_t i = 0; i < n; ++i)
    rows.set_comment(rows.add(static_cast<int32_t>(i + 1), 0), "a comment of some length");
  return rows;
}

// Runs `step` with about `room` bytes left; a bad_alloc out of it counts as ending well.
template <typename Step>
void attempt(size_t room, Step step) {
  const test::ExhaustedMemory none(room);
  if (!none.ok()) ::_exit(kNoCap);
  try {
    step();
  } catch (const std::bad_alloc&) {
  }
}

TEST(NoMemoryLeft, StatementsWritersAndTheStoreFailAsAStatus) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "ulimit -v leaves AddressSanitizer no room";
  // From nothing left to room for a few blocks, so that memory runs out at different steps.
  std::vector<size_t> rooms;
  for (size_t kib = 0; kib < 4096; kib += 128) rooms.push_back(kib << 10);
  for (size_t mib = 4; mib <= 24; ++mib) rooms.push_back(mib << 20);
  for (size_t room : rooms) {
    const test::RunResult r = test::run_in_child([room] {
      Result<DuckDatabase> db = DuckDatabase::open(":memory:", DuckAccess::kReadWrite);
      if (!db || !db->execute("SET threads = 1").is_ok() ||
          !db->execute(games_table_statement()).is_ok() ||
          !db->execute(annotations_table_statement()).is_ok()) {
        return kNoDatabase;
      }
      const std::vector<GameRow> games = some_games(5000);
      const AnnotationRows notes = some_annotations(5000);
      attempt(room, [&] { (void)db->execute("SELECT count(*) FROM games"); });
      attempt(room, [&] { (void)GamesTableWriter().append(db->connection(), games); });
      attempt(room, [&] { (void)AnnotationsTableWriter().append(db->connection(), notes); });
      attempt(room, [&] {
        BatchStore store(*db);
        AnnotationParts parts;
        parts.add(some_annotations(5000));
        if (store.store(some_games(5000), std::move(parts)).is_ok()) (void)store.finish();
      });
      return 0;
    });
    EXPECT_EQ(r.signal, 0) << (room >> 10) << " KiB left: " << r.err;
    EXPECT_EQ(r.status, 0) << (room >> 10) << " KiB left: " << r.err;
  }
}

}  // namespace
}  // namespace tavrik
