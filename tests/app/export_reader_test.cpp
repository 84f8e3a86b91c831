// The export reader against small databases built with SQL: windows and gaps, the label
// filter, the conversions of NULLs and odd values, annotations per game, and the same
// batches and failures on any number of reader threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "columnar/game_window_reader.h"
#include "columnar/table_schema.h"
#include "export/export_reader.h"
#include "export_test_db.h"

namespace tavrik {
namespace {

using test::make_database;
using test::TempDir;

// The tests build small databases with SQL and look at them along two paths. read_all runs the
// whole export reader, with its windows, threads and channel, and collects the batches a sink
// thread receives; read_games calls the window reader directly, for fields that a batch of ids and
// text does not show. id_formatter stands between the two ends of the first path and adds to this
// shared counter. The counter is atomic because several reader threads may format at once, and it
// is never reset by the helpers, so a test that reads it must set it to 0 before each run.
std::atomic<size_t> games_formatted{0};

// "G{id}" per game; a game whose event is "throw" makes the formatter throw.
std::vector<FormattedGame> id_formatter(std::span<const ExportGame> games) {
  // Counted before the loop, so games handed over in a call that throws are counted too.
  games_formatted += games.size();
  std::vector<FormattedGame> out;
  for (const ExportGame& g : games) {
    // Lets a row in the database choose where formatting fails: the test sets event to 'throw' on
    // one game and leaves event NULL on the others.
    if (g.event == "throw") throw std::runtime_error("boom");
    out.push_back({false, std::string("G").append(std::to_string(g.game_id))});
  }
  return out;
}

// What one run left behind. The two members are independent: after a failure, batches still holds
// everything that arrived before it, in the order received.
struct ReadBack {
  Status error;
  std::vector<ExportBatch> batches;
};

// Runs the reader into a sink that takes `keep` batches (all by default) and then stops.
ReadBack read_all(const std::string& path, int64_t window = EXPORT_ID_WINDOW, unsigned readers = 1,
                  size_t keep = SIZE_MAX, const ReaderPause& pause = {}) {
  // Read-only is enough here, as the tables were filled beforehand by make_database.
  auto connection = DuckDatabase::open(path, DuckAccess::kReadOnly);
  EXPECT_TRUE(connection) << connection.status().message();
  auto [sender, receiver] = ExportChannel::make();
  ReadBack back;
  // The sink drains the channel on its own thread while export_reader runs on the calling one. The
  // two threads touch different members of back, batches here and error there, so they need no
  // lock. The receiver is moved in, so the sink alone decides when it closes.
  std::thread sink([&back, keep, r = std::move(receiver)]() mutable {
    // The count is checked before receiving, so with keep = 3 the sink never asks for a fourth
    // batch. With the default SIZE_MAX the loop ends only when receive() comes back empty.
    while (back.batches.size() < keep) {
      auto batch = r.receive();
      if (!batch) break;
      back.batches.push_back(std::move(*batch));
    }
    // Tells the sender that nobody will take more batches. After an early stop this is what lets
    // the reader give up with "PGN writer stopped".
    r.close();
  });
  back.error = export_reader(*connection, window, sender, readers, id_formatter, pause);
  // Must come before the join: a sink that still wants batches leaves its loop only once the
  // channel is closed, so joining first would wait forever.
  sender.close();
  // After the join no thread refers to back any more, so it can be returned.
  sink.join();
  return back;
}

// The games of every id as the window reader converts them.
std::vector<ExportGame> read_games(const std::string& path) {
  auto connection = DuckDatabase::open(path, DuckAccess::kReadOnly);
  EXPECT_TRUE(connection) << connection.status().message();
  Result<GameWindowReader> reader = GameWindowReader::prepare(connection->connection());
  EXPECT_TRUE(reader) << reader.status().message();
  std::vector<ExportGame> games;
  if (reader) {
    // One read over the int32 id span, with no channel or formatter involved. The games of all
    // windows land in a single vector, which the tests index by position.
    const Status read = reader->read(INT32_MIN, INT32_MAX, games);
    EXPECT_TRUE(read.is_ok()) << read.message();
  }
  return games;
}

std::vector<int32_t> ids(const ExportBatch& b) { return b.game_ids; }

TEST(ExportReader, EmptyTableSendsNothing) {
  TempDir dir;
  // No extra statements, so the file holds just the two native tables without rows.
  make_database(dir.file("database.db"), {});
  const ReadBack back = read_all(dir.file("database.db"));
  EXPECT_TRUE(back.error.is_ok());
  // Not even an empty batch is sent, and having no games counts as success.
  EXPECT_TRUE(back.batches.empty());
}

TEST(ExportReader, WindowsSkipGapsAndGuidingTexts) {
  TempDir dir;
  make_database(dir.file("database.db"),
                {"INSERT INTO games (game_id) SELECT range FROM range(1, 11)",
                 "INSERT INTO games (game_id) SELECT range FROM range(1000000, 1000011)",
                 // A window holding only guiding texts sends nothing.
                 "INSERT INTO games (game_id, tags) VALUES (500000, ['text:guide']), (500001, ['x', 'text:'])",
                 // Labels that do not begin with text: keep the game.
                 "INSERT INTO games (game_id, tags) VALUES (2000000, ['mytext:a', NULL])"});
  const ReadBack back = read_all(dir.file("database.db"));
  ASSERT_TRUE(back.error.is_ok()) << back.error.message();
  // One batch for each cluster of kept games: 1 to 10, 1000000 to 1000010, and 2000000. Game
  // 500001 is left out although its first label is 'x': one label beginning with text: is enough,
  // at any position in the list.
  ASSERT_EQ(back.batches.size(), 3u);
  EXPECT_EQ(ids(back.batches[0]), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(back.batches[1].games.size(), 11u);
  EXPECT_EQ(back.batches[1].game_ids.front(), 1000000);
  EXPECT_EQ(ids(back.batches[2]), (std::vector<int32_t>{2000000}));
  EXPECT_EQ(back.batches[2].games[0].text, "G2000000");
  const std::vector<ExportGame> games = read_games(dir.file("database.db"));
  // 10 + 11 + 1 games; the window reader applies the same label filter as the full export.
  ASSERT_EQ(games.size(), 22u);
  // A NULL label is kept as an empty string, so the list keeps its length.
  EXPECT_EQ(games.back().tags, (std::vector<std::string>{"mytext:a", ""}));
}

// Rows are inserted out of order on purpose. Games 3 and 4, inserted second and last, must still
// come out side by side in one batch.
TEST(ExportReader, GamesComeInIdOrderWithinAWindow) {
  TempDir dir;
  make_database(dir.file("database.db"), {"INSERT INTO games (game_id) VALUES (5), (3), (9), (1), (4)"});
  // Windows of 8 go out in parts of 2: [1, 3), [3, 5), [5, 7), [7, 9) (empty), then [9, 11).
  const ReadBack back = read_all(dir.file("database.db"), 8);
  ASSERT_TRUE(back.error.is_ok());
  ASSERT_EQ(back.batches.size(), 4u);
  EXPECT_EQ(ids(back.batches[0]), (std::vector<int32_t>{1}));
  EXPECT_EQ(ids(back.batches[1]), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(ids(back.batches[2]), (std::vector<int32_t>{5}));
  EXPECT_EQ(ids(back.batches[3]), (std::vector<int32_t>{9}));
}

// Game 1 fills every column but tags, game 2 leaves most of them NULL, and games 3 to 6 each try
// an odd result, move list or map.
TEST(ExportReader, ColumnValuesAndConversions) {
  TempDir dir;
  make_database(
      dir.file("database.db"),
      {"INSERT INTO games (game_id, event, site, round, white, black, annotator, time_control, eco, date, result, "
       "white_elo, black_elo, move_tree, starting_fen, headers) VALUES "
       "(1, 'E', 'S', '1.2', 'W', 'B', 'A', '40/7200', 'C20', 20240131, 1, 2700, 65535, [796, 65534, 65533], "
       "'8/8/8/8/8/8/8/K1k5 w - - 0 1', MAP {'Opening': 'x', 'Null': NULL, 'Z': 'z'})",
       "INSERT INTO games (game_id, result, move_tree) VALUES (2, NULL, [1, NULL, 3]), (3, 9, NULL), (4, 6, [])",
       "INSERT INTO games (game_id, headers) VALUES (5, MAP {}), (6, MAP {'Only': NULL})"});
  const std::vector<ExportGame> g = read_games(dir.file("database.db"));
  ASSERT_EQ(g.size(), 6u);
  EXPECT_EQ(g[0].event, "E");
  EXPECT_EQ(g[0].site, "S");
  EXPECT_EQ(g[0].round, "1.2");
  EXPECT_EQ(g[0].white, "W");
  EXPECT_EQ(g[0].black, "B");
  EXPECT_EQ(g[0].annotator, "A");
  EXPECT_EQ(g[0].time_control, "40/7200");
  EXPECT_EQ(g[0].eco, "C20");
  EXPECT_EQ(g[0].date, 20240131u);
  EXPECT_EQ(g[0].result, GameResult::kWhiteWins);
  EXPECT_EQ(g[0].white_elo, 2700);
  // The largest USMALLINT passes through as an ordinary rating.
  EXPECT_EQ(g[0].black_elo, 65535);
  // High move codes are carried over unchanged; the window reader does not interpret them.
  EXPECT_EQ(g[0].moves, (std::vector<MoveCode>{796, 65534, 65533}));
  EXPECT_EQ(g[0].starting_fen, "8/8/8/8/8/8/8/K1k5 w - - 0 1");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // The entry whose value is NULL is dropped, and the others keep their order.
  EXPECT_EQ(g[0].headers, (Pairs{{"Opening", "x"}, {"Z", "z"}}));
  EXPECT_FALSE(g[0].tags);

  EXPECT_EQ(g[1].result, GameResult::kAbsent);
  // A NULL inside the list becomes code 0 rather than being removed, so the moves after it keep
  // their positions.
  EXPECT_EQ(g[1].moves, (std::vector<MoveCode>{1, 0, 3}));
  EXPECT_FALSE(g[1].event);
  EXPECT_FALSE(g[1].date);
  EXPECT_FALSE(g[1].white_elo);
  // 9 is stored without complaint but matches no known result, so it reads as kOther. That differs
  // from NULL, which reads as kAbsent.
  EXPECT_EQ(g[2].result, GameResult::kOther);
  // A NULL list and a list without moves look the same to the caller.
  EXPECT_TRUE(g[2].moves.empty());
  EXPECT_EQ(g[3].result, GameResult::kStalemate);
  EXPECT_FALSE(g[4].headers);  // an empty map
  EXPECT_FALSE(g[5].headers);  // no usable entry
}

// Annotations are looked up by move id within their game. The row for game 4 belongs to a guiding
// text, so it must neither bring that game back nor attach itself to another one.
TEST(ExportReader, AnnotationsJoinTheirGame) {
  TempDir dir;
  make_database(dir.file("database.db"),
                {"INSERT INTO games (game_id) VALUES (1), (2), (3)",
                 "INSERT INTO games (game_id, tags) VALUES (4, ['text:t'])",
                 "INSERT INTO annotations VALUES (1, 0, 'c0', NULL, [1, 2]), (1, 5, NULL, 'sc', NULL), "
                 "(2, 1, 'first', NULL, NULL), (4, 0, 'text', NULL, NULL)",
                 // A later row for the same game and move replaces the earlier one.
                 "INSERT INTO annotations VALUES (2, 1, 'second', NULL, [7])"});
  const std::vector<ExportGame> g = read_games(dir.file("database.db"));
  ASSERT_EQ(g.size(), 3u);
  ASSERT_EQ(g[0].annotations.size(), 2u);
  const ExportAnnotation* a0 = g[0].annotations.find(0);
  ASSERT_TRUE(a0);
  EXPECT_EQ(a0->comment, "c0");
  EXPECT_EQ(a0->nags, (std::vector<uint8_t>{1, 2}));
  const ExportAnnotation* a5 = g[0].annotations.find(5);
  ASSERT_TRUE(a5);
  // NULL nags read as an empty list, while a NULL comment stays absent.
  EXPECT_TRUE(a5->nags.empty());
  EXPECT_EQ(a5->starting_comment, "sc");
  EXPECT_FALSE(a5->comment);
  EXPECT_FALSE(g[0].annotations.find(1));
  ASSERT_EQ(g[1].annotations.size(), 1u);
  // The whole row is replaced, not merged: the comment and the nags both come from the second
  // insert, and the game still has one annotation.
  EXPECT_EQ(g[1].annotations.find(1)->comment, "second");
  EXPECT_EQ(g[1].annotations.find(1)->nags, (std::vector<uint8_t>{7}));
  EXPECT_TRUE(g[2].annotations.empty());
}

// The first database has a BIGINT game_id, so it can store 5000000000, which is beyond the int32
// limit of 2147483647. Its headers map has integer keys. The second database has no annotations
// table.
TEST(ExportReader, ValuesOutOfRangeAndMissingTablesAreErrors) {
  {
    TempDir dir;
    make_database(dir.file("database.db"),
                  {"CREATE TABLE games (game_id BIGINT, event VARCHAR, site VARCHAR, round VARCHAR, white VARCHAR, "
                   "black VARCHAR, annotator VARCHAR, time_control VARCHAR, eco VARCHAR, date BIGINT, result "
                   "UTINYINT, white_elo USMALLINT, black_elo USMALLINT, tags VARCHAR[], move_tree USMALLINT[], "
                   "starting_fen VARCHAR, headers MAP(INTEGER, VARCHAR))",
                   annotations_table_statement(),
                   "INSERT INTO games (game_id, date, headers) VALUES (1, 20200101, MAP {1: 'a'}), (5000000000, 1, NULL)"},
                  false);
    const ReadBack back = read_all(dir.file("database.db"));
    ASSERT_FALSE(back.error.is_ok());
    EXPECT_NE(back.error.message().find("5000000000"), std::string::npos) << back.error.message();
    // The window before the bad value was sent; a map that is not text to text reads as none.
    ASSERT_EQ(back.batches.size(), 1u);
    EXPECT_EQ(ids(back.batches[0]), (std::vector<int32_t>{1}));
    auto connection = DuckDatabase::open(dir.file("database.db"), DuckAccess::kReadOnly);
    ASSERT_TRUE(connection) << connection.status().message();
    Result<GameWindowReader> reader = GameWindowReader::prepare(connection->connection());
    ASSERT_TRUE(reader) << reader.status().message();
    std::vector<ExportGame> games;
    // The same file reads well when the range stays clear of the bad id: the failure belongs to
    // the window, not to the table. Game 1 does have a headers entry, but its key is an integer,
    // so no headers are reported.
    ASSERT_TRUE(reader->read(1, 2, games).is_ok());
    ASSERT_EQ(games.size(), 1u);
    EXPECT_FALSE(games[0].headers);
  }
  {
    TempDir dir;
    make_database(dir.file("database.db"), {"CREATE TABLE games (game_id INTEGER, tags VARCHAR[])",
                                            "INSERT INTO games VALUES (1, NULL)"},
                  false);
    const ReadBack back = read_all(dir.file("database.db"));
    ASSERT_FALSE(back.error.is_ok());
    // The message has to name the absent table, so that a user can tell what the database lacks.
    EXPECT_NE(back.error.message().find("annotations"), std::string::npos) << back.error.message();
  }
}

TEST(ExportReader, StoppedSinkEndsTheReader) {
  TempDir dir;
  make_database(dir.file("database.db"), {"INSERT INTO games (game_id) SELECT range FROM range(1, 100)"});
  auto connection = DuckDatabase::open(dir.file("database.db"), DuckAccess::kReadOnly);
  ASSERT_TRUE(connection);
  auto [sender, receiver] = ExportChannel::make();
  // Closed before the reader starts, so the outcome does not depend on timing and no sink thread
  // is needed.
  receiver.close();
  EXPECT_EQ(export_reader(*connection, 10, sender, 1, id_formatter).message(), "PGN writer stopped");
}

// Ids with gaps, duplicates and guiding texts: the batches are the same on any number of
// readers, and so is what a stopping sink received.
TEST(ExportReader, SameBatchesOnAnyNumberOfReaders) {
  TempDir dir;
  make_database(dir.file("database.db"),
                {"INSERT INTO games (game_id) SELECT range FROM range(1, 60)",
                 "INSERT INTO games (game_id) SELECT range FROM range(100, 130, 3)",
                 "INSERT INTO games (game_id) VALUES (7), (7), (5000), (-20), (2147483647)",
                 "INSERT INTO games (game_id, tags) SELECT range, ['text:t'] FROM range(200, 240)"});
  const ReadBack one = read_all(dir.file("database.db"), 5, 1);
  ASSERT_TRUE(one.error.is_ok()) << one.error.message();
  std::vector<int32_t> all;
  for (const ExportBatch& b : one.batches) all.insert(all.end(), b.game_ids.begin(), b.game_ids.end());
  // 1 to 59, then 100, 103 up to 127, then the five single rows. The two extra rows for id 7 count
  // as games of their own, and the 40 guiding texts do not count.
  EXPECT_EQ(all.size(), 59u + 10u + 5u);
  // Equal neighbours pass this check, which the three games with id 7 rely on.
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  // 100 readers outnumber the 74 games, so the run must also finish when some readers find nothing
  // to do.
  for (unsigned readers : {2u, 3u, 4u, 16u, 100u}) {
    const ReadBack many = read_all(dir.file("database.db"), 5, readers);
    ASSERT_TRUE(many.error.is_ok()) << many.error.message();
    // An assertion rather than an expectation, because the loop below indexes both lists by the
    // same position.
    ASSERT_EQ(many.batches.size(), one.batches.size()) << readers;
    for (size_t i = 0; i < one.batches.size(); ++i) {
      EXPECT_EQ(ids(many.batches[i]), ids(one.batches[i])) << readers << " batch " << i;
    }
    // The sink leaves after three batches while other readers may be far ahead; what it received
    // must still be the start of the single-reader sequence.
    const ReadBack stopped = read_all(dir.file("database.db"), 5, readers, 3);
    EXPECT_EQ(stopped.error.message(), "PGN writer stopped") << readers;
    ASSERT_EQ(stopped.batches.size(), 3u);
    EXPECT_EQ(ids(stopped.batches[2]), ids(one.batches[2]));
  }
}

// A value that cannot be read, or a formatter that fails, in a middle window: every
// window before it is sent, none after, and the failure is the same on any number of
// readers.
TEST(ExportReader, TheFirstFailingWindowDecides) {
  TempDir dir;
  make_database(dir.file("database.db"),
                {"CREATE TABLE games (game_id INTEGER, event VARCHAR, site VARCHAR, round VARCHAR, white VARCHAR, "
                 "black VARCHAR, annotator VARCHAR, time_control VARCHAR, eco VARCHAR, date BIGINT, result "
                 "UTINYINT, white_elo USMALLINT, black_elo USMALLINT, tags VARCHAR[], move_tree USMALLINT[], "
                 "starting_fen VARCHAR, headers MAP(VARCHAR, VARCHAR))",
                 annotations_table_statement(),
                 "INSERT INTO games (game_id) SELECT range FROM range(1, 101)",
                 "UPDATE games SET date = -1 WHERE game_id = 50",
                 "UPDATE games SET event = 'throw' WHERE game_id = 80"},
                false);
  // Joins the batches into one list of ids, so the comparison covers what was sent and its order,
  // not how it was split.
  auto sent = [](const ReadBack& back) {
    std::vector<int32_t> all;
    for (const ExportBatch& b : back.batches) all.insert(all.end(), b.game_ids.begin(), b.game_ids.end());
    return all;
  };
  std::vector<int32_t> before_50;
  for (int32_t id = 1; id < 50; ++id) before_50.push_back(id);  // windows of 7 from 1: 50 opens one
  for (unsigned readers : {1u, 3u, 4u}) {
    const ReadBack back = read_all(dir.file("database.db"), 7, readers);
    EXPECT_EQ(back.error.code(), StatusCode::input_error) << readers;
    EXPECT_EQ(back.error.message(), "Conversion Error: value -1 of column date is out of range") << readers;
    EXPECT_EQ(sent(back), before_50) << readers;
  }

  TempDir fixed;
  make_database(fixed.file("database.db"),
                {"INSERT INTO games (game_id) SELECT range FROM range(1, 101)",
                 "UPDATE games SET event = 'throw' WHERE game_id = 80"});
  // The window of 80 opens at 78 and goes out in parts of 2: the part of 80 opens at 80.
  std::vector<int32_t> before_80;
  for (int32_t id = 1; id < 80; ++id) before_80.push_back(id);
  for (unsigned readers : {1u, 3u, 4u}) {
    const ReadBack back = read_all(fixed.file("database.db"), 7, readers);
    // The exception thrown by the formatter comes back as a status, recognised by this predicate,
    // instead of escaping from a reader thread.
    EXPECT_TRUE(is_formatting_failure(back.error)) << back.error.message();
    EXPECT_EQ(sent(back), before_80) << readers;
  }

  TempDir notes;
  make_database(notes.file("database.db"),
                {games_table_statement(),
                 "CREATE TABLE annotations (game_id INTEGER, move_id BIGINT, comment VARCHAR, "
                 "starting_comment VARCHAR, nags UTINYINT[])",
                 "INSERT INTO games (game_id) SELECT range FROM range(1, 101)",
                 "INSERT INTO annotations (game_id, move_id, comment) VALUES (20, 0, 'fine'), (60, 5000000000, 'x')"},
                false);
  // The window of 60 opens at 57, its part at 59.
  std::vector<int32_t> before_59;
  // Windows of 7 open at 1, 8 and so on up to 57. The parts there are 57 to 58, then 59 to 60, so
  // 57 and 58 are still sent and 59 is held back with the failing 60.
  for (int32_t id = 1; id < 59; ++id) before_59.push_back(id);
  for (unsigned readers : {1u, 3u, 4u}) {
    const ReadBack back = read_all(notes.file("database.db"), 7, readers);
    EXPECT_EQ(back.error.message(), "Conversion Error: value 5000000000 of column move_id is out of range");
    EXPECT_EQ(sent(back), before_59) << readers;
  }
}

// Every fourth window of 7 ids the readers wait for the pause: it sees the games of the
// windows before it formatted and none after, on any number of readers; a pause that fails
// ends the reader with its failure, the windows before it sent.
TEST(ExportReader, PausesComeBetweenRunsOfWindows) {
  TempDir dir;
  make_database(dir.file("database.db"), {"INSERT INTO games (game_id) SELECT range FROM range(1, 101)"});
  for (unsigned readers : {1u, 3u, 4u, 16u}) {
    std::vector<size_t> seen;  // games formatted at each pause
    ReaderPause pause;
    pause.windows = 4;
    pause.run = [&seen] {
      // Exact counts are possible only if every reader has finished the earlier windows and none
      // has begun a later one. A reader running ahead would make the number larger.
      seen.push_back(games_formatted);
      return Status::ok();
    };
    games_formatted = 0;
    const ReadBack back = read_all(dir.file("database.db"), 7, readers, SIZE_MAX, pause);
    ASSERT_TRUE(back.error.is_ok()) << back.error.message();
    // A full window of 7 ids goes out as parts of 2, 2, 2 and 1 games, so 14 full windows give 56
    // batches and the last window adds one more.
    EXPECT_EQ(back.batches.size(), 14u * 4 + 1) << readers;  // parts of 2 ids; the last window holds 99, 100
    // Four windows of 7 make 28 games between pauses. The pauses fall after windows 4, 8 and 12;
    // the three windows left over do not fill another run, so no pause follows them.
    EXPECT_EQ(seen, (std::vector<size_t>{28, 56, 84})) << readers;  // 15 windows, 100 games

    pause.run = [&seen] {
      seen.push_back(games_formatted);
      // Fails on the second pause, judged by the size of seen after the push.
      return seen.size() == 2 ? Status::input_error("no") : Status::ok();
    };
    // Needed because the first run left three entries: without clearing, the size would go on from
    // 4 and never equal 2.
    seen.clear();
    games_formatted = 0;
    const ReadBack failed = read_all(dir.file("database.db"), 7, readers, SIZE_MAX, pause);
    EXPECT_EQ(failed.error.message(), "no") << readers;
    ASSERT_FALSE(failed.batches.empty());
    // The second pause follows window 8, which ends at id 56, so all batches up to there have
    // arrived and none from window 9.
    EXPECT_EQ(failed.batches.back().game_ids.back(), 56) << readers;
    EXPECT_EQ(seen, (std::vector<size_t>{28, 56})) << readers;
  }
}

}  // namespace
}  // namespace tavrik
