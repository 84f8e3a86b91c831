// BatchStore writing into a file that cannot grow past a size limit: the failure comes
// back as the store's value, naming the file and the reason, and the store and its
// database are torn down without DuckDB throwing from a destructor (which would abort the
// process), wherever in the batches the limit strikes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "columnar/batch_store.h"
#include "columnar/table_schema.h"
#include "support/duck_query.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::query_one;
using test::TempDir;

// What the child reports by its exit status.
enum ChildEnd { kReported = 0, kNoOpen = 3, kNoFailure = 4, kOtherFailure = 5 };

// Stores batches of 20000 games with 30 comments each into a new database at `path`, laid
// out as the import lays it out, until the store fails under a file size limit of `limit`
// bytes; then lets store and database go as usual.
int store_until_full(const std::string& path, rlim_t limit) {
  std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
  Result<DuckDatabase> db = DuckDatabase::open_with_row_groups(path, 16384);
  if (!db) return kNoOpen;
  for (const std::string& sql :
       {std::string("SET memory_limit = '256MB'"), std::string("SET checkpoint_threshold='256MB'"),
        games_table_statement(), annotations_table_statement()}) {
    if (!db->execute(sql).is_ok()) return kNoOpen;
  }
  const rlimit r{limit, limit};
  if (setrlimit(RLIMIT_FSIZE, &r) != 0) return kNoOpen;
  Status failure;
  {
    BatchStore store(*db, BatchStoreOptions::for_row_groups(16384));
    std::vector<GameRow> games;
    AnnotationRows notes;
    for (int b = 0; b < 10 && failure.is_ok(); ++b) {
      games.clear();
      notes.clear();
      for (int i = 0; i < 20000; ++i) {
        const int32_t id = b * 20000 + i + 1;
        games.emplace_back().game_id = id;
        for (int m = 0; m < 30; ++m) {
          notes.set_comment(notes.add(id, m),
                            "comment " + std::to_string(id) + "/" + std::to_string(m));
        }
      }
      failure = store.store(games, std::move(notes));
    }
    if (failure.is_ok()) failure = store.finish();
  }
  if (failure.is_ok()) failure = db->execute("CHECKPOINT");
  db->close();
  if (failure.is_ok()) return kNoFailure;
  const std::string& message = failure.message();
  const bool named = message.find(path) != std::string::npos &&
                     message.ends_with(": File too large") &&
                     message.find('\n') == std::string::npos;
  return named ? kReported : kOtherFailure;
}

TEST(BatchStoreFullFile, ReportsTheFailureAndClosesWithoutAbort) {
  for (const rlim_t limit :
       {64u << 10, 256u << 10, 512u << 10, 1u << 20, 2u << 20, 4u << 20, 8u << 20}) {
    TempDir dir;
    const std::string path = dir.file("d.db");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(store_until_full(path, limit));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "limit " << limit << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kReported) << "limit " << limit;

    // What was committed before the failure is whole: every stored game has its comments.
    Result<DuckDatabase> db = DuckDatabase::open(path, DuckAccess::kReadWrite);
    ASSERT_TRUE(db) << db.status().message();
    EXPECT_EQ(query_one(db->connection(),
                        "SELECT count(*) FROM games g WHERE (SELECT count(*) FROM annotations a "
                        "WHERE a.game_id = g.game_id) <> 3"),
              "0")
        << "limit " << limit;
  }
}

}  // namespace
}  // namespace tavrik
