// Batches through the appender into a real DuckDB file, read back after reopening.
#include "columnar/table_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "columnar/duck_database.h"
#include "columnar/table_schema.h"
#include "support/duck_query.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::Cell;
using test::query_one;
using test::query_rows;
using test::TempDir;

DuckDatabase open_db(const std::string& path, DuckAccess access = DuckAccess::kReadWrite) {
  auto db = DuckDatabase::open(path, access);
  if (!db) ADD_FAILURE() << "open " << path << ": " << db.status().message();
  return std::move(*db);
}

// Both tables come from the statements under test, so the writers meet the very layout those texts
// declare. EXPECT, not ASSERT: a GoogleTest ASSERT returns without a value, which a function
// returning a database cannot do.
DuckDatabase create_native(const std::string& path) {
  DuckDatabase db = open_db(path);
  EXPECT_TRUE(db.execute(games_table_statement()).is_ok());
  EXPECT_TRUE(db.execute(annotations_table_statement()).is_ok());
  return db;
}

// Nearly every field is set, so `expect_full` can catch a value landing in the wrong column.
// `updated_at` and `has_promo_b` stay unset on purpose: they have to read back as NULL and false
// beside filled neighbours.
GameRow full_row() {
  GameRow g;
  g.game_id = 1;
  g.event = "Event";
  g.site = "";  // empty text stays an empty text
  g.date = 20240517;
  g.round = "1";
  g.white = "Ä white";
  // DuckDB keeps strings of up to twelve bytes inside the string value and longer ones behind a
  // pointer. The row has both kinds, so both paths are read back.
  g.black = "a black player name longer than twelve bytes";
  g.result = GameResult::kWhiteMates;
  g.white_elo = 2800;
  // A rating of zero is a value, not an absence: it is expected back as "0", while a row without a
  // rating gives NULL.
  g.black_elo = 0;
  g.eco = "B90";
  g.annotator = "Ann";
  g.time_control = "40/7200";
  g.move_count = 3;
  g.tags = std::vector<std::string>{"a", "text:guide"};
  // Move codes and markers share one list of 16-bit numbers. Read back it is [3364, 65534, 3364,
  // 65533, 65535]: 0x0D24 is 3364, and the three named codes take the top of the range.
  g.move_tree = {0x0D24, VARIATION_START_CODE, 0x0D24, VARIATION_END_CODE, NULL_MOVE_CODE};
  g.starting_fen = "8/8/8/8/8/8/8/K6k w - - 0 1";
  g.min_wp = 8, g.min_wn = 2, g.min_wb = 2, g.min_wr = 2, g.min_wq = 1;
  g.min_bp = 7, g.min_bn = 1, g.min_bb = 0, g.min_br = 2, g.min_bq = 0;
  g.has_promo_w = true;
  g.created_at = 1700000000123456;
  // The key "Opening" comes twice and one value is empty. All three pairs must survive in this
  // order, so the headers cannot pass through a container that merges equal keys.
  g.headers = std::vector<std::pair<std::string, std::string>>{
      {"Opening", "Sicilian"}, {"Opening", "Najdorf"}, {"Empty", ""}};
  return g;
}

// Rows past the first three: enough of them for several chunks, with varying list sizes.
GameRow filler_row(int32_t id) {
  // The moduli differ so that the optional columns fall in and out of step. Row 100 gets result 4,
  // the three codes 700, 701 and 702, a header "N" of "100", no white name, and `min_wp` 1. Ids
  // that are multiples of 97 get no moves at all. With ids up to 5000 the codes stay far below the
  // marker codes at 65533 and up.
  GameRow g;
  g.game_id = id;
  g.result = static_cast<GameResult>(id % 8);
  for (int k = 0; k < id % 97; ++k) g.move_tree.push_back(static_cast<MoveCode>(id * 7 + k));
  if (id % 5 == 0) g.headers = std::vector<std::pair<std::string, std::string>>{{"N", std::to_string(id)}};
  if (id % 3 == 0) g.white = "w" + std::to_string(id) + " with a long enough name";
  g.min_wp = static_cast<uint8_t>(id % 9);
  return g;
}

// Builds the text DuckDB gives for a list cast to VARCHAR, such as "[700, 701, 702]". An empty
// move list is stored as NULL, not as "[]", hence the special case; the caller maps a NULL cell to
// the same word.
std::string move_tree_text(const std::vector<MoveCode>& codes) {
  if (codes.empty()) return "NULL";
  std::string s = "[";
  for (size_t i = 0; i < codes.size(); ++i) s += (i ? ", " : "") + std::to_string(codes[i]);
  return s + "]";
}

TEST(TableWriter, RoundTripsEveryColumnAcrossChunks) {
  TempDir dir;
  const std::string path = dir.str() + "/database.db";
  std::vector<GameRow> games;
  games.push_back(full_row());
  GameRow empty;  // everything absent; tags present but empty; headers present but empty
  empty.game_id = 2;
  empty.tags = std::vector<std::string>{};
  empty.headers = std::vector<std::pair<std::string, std::string>>{};
  games.push_back(empty);
  GameRow only_null;
  only_null.game_id = 3;
  only_null.result = GameResult::kOther;
  only_null.move_tree = {NULL_MOVE_CODE};
  games.push_back(only_null);
  // Ids run on without a gap, so `games[i]` holds id i + 1 and the batch has 5000 rows.
  for (int32_t id = 4; id <= 5000; ++id) games.push_back(filler_row(id));

  AnnotationRows notes;
  const std::vector<uint8_t> three_nags = {1, 255, 14};
  // Three annotations go to a game, with `i` as a move id that is unique over the whole list. The
  // remainder by four picks the content: a comment, nothing, an empty nag list, or a starting
  // comment with nags. Row 6, for example, belongs to game 3 and has only the empty list.
  for (int32_t i = 0; i < 7000; ++i) {
    const size_t a = notes.add(i / 3 + 1, i);
    switch (i % 4) {
      case 0: notes.set_comment(a, "c" + std::to_string(i)); break;
      case 1: break;  // nothing: not stored
      // Present but empty nags count as content: the row is stored, with "[]" in the column
      // instead of NULL.
      case 2: notes.set_nags(a, {}); break;
      case 3:
        notes.set_starting_comment(a, "starting comment number " + std::to_string(i));
        notes.set_nags(a, three_nags);
        break;
    }
  }

  {
    // The block closes the database before the file is opened again, so the checks below read what
    // reached the file. The writers are declared after the database and are therefore destroyed
    // before it.
    DuckDatabase db = create_native(path);
    GamesTableWriter games_writer;
    AnnotationsTableWriter notes_writer;
    // Two batches through the same writers: the chunk is reused, appenders are fresh.
    const std::span<const GameRow> all(games);
    // With DuckDB's standard vector of 2048 rows, the first batch ends in a partly filled chunk of
    // 52 rows and the second takes 2048 and then 852. Values or list offsets left over in the
    // reused chunk would show up in the comparison of all rows.
    ASSERT_TRUE(games_writer.append(db.connection(), all.subspan(0, 2100)).is_ok());
    ASSERT_TRUE(games_writer.append(db.connection(), all.subspan(2100)).is_ok());
    ASSERT_TRUE(notes_writer.append(db.connection(), notes).is_ok());
  }

  DuckDatabase db = open_db(path, DuckAccess::kReadOnly);
  const auto c = db.connection();
  // `epoch_us` gives the stored microseconds, where the text of a TIMESTAMPTZ would depend on the
  // session's time zone. Keys and values of the map are read as two lists, which shows repeated
  // keys and their order.
  const auto first = query_rows(
      c,
      "SELECT game_id, event, site, date, round, white, black, result, white_elo, black_elo, "
      "eco, annotator, time_control, move_count, tags::VARCHAR, move_tree::VARCHAR, starting_fen, min_wp, min_wn, "
      "min_wb, min_wr, min_wq, min_bp, min_bn, min_bb, min_br, min_bq, has_promo_w, has_promo_b, "
      "epoch_us(created_at), updated_at, map_keys(headers)::VARCHAR, "
      "map_values(headers)::VARCHAR, "
      "cardinality(headers) FROM games WHERE game_id <= 3 ORDER BY game_id");
  ASSERT_EQ(first.size(), 3u);
  // DuckDB puts quotes around 'text:guide' because of its colon, and around an empty string inside
  // a list. An empty string in a plain VARCHAR column, as in `site`, is just empty text.
  const std::vector<Cell> expect_full = {
      "1", "Event", "", "20240517", "1", "Ä white",
      "a black player name longer than twelve bytes", "2", "2800", "0", "B90", "Ann",
      "40/7200", "3", "[a, 'text:guide']", "[3364, 65534, 3364, 65533, 65535]",
      "8/8/8/8/8/8/8/K6k w - - 0 1", "8", "2", "2", "2", "1", "7", "1", "0", "2", "0", "true",
      "false", "1700000000123456", std::nullopt, "[Opening, Opening, Empty]",
      "[Sicilian, Najdorf, '']", "3"};
  EXPECT_EQ(first[0], expect_full);
  const Cell null;
  // Empty containers are not treated alike: empty tags are stored as "[]", while empty headers and
  // an empty move list become NULL. The minima and flags cannot be NULL and read as 0 and false.
  const std::vector<Cell> expect_empty = {
      "2",  null, null, null, null, null, null, null, null, null, null, null, null, null, "[]",
      null, null, "0",  "0",  "0",  "0",  "0",  "0",  "0",  "0",  "0",  "0",  "false", "false",
      null, null, null, null, null};
  EXPECT_EQ(first[1], expect_empty);
  EXPECT_EQ(first[2][7], "0");
  // Absent tags are NULL, in contrast to the empty list of the row before.
  EXPECT_EQ(first[2][14], null);
  EXPECT_EQ(first[2][15], "[65535]");

  // Every row in order, with its move list and the columns that vary.
  const auto all = query_rows(
      c, "SELECT game_id, move_tree::VARCHAR, result, white, cardinality(headers), min_wp FROM games");
  // The query has no ORDER BY: DuckDB returns a plain scan in insertion order by default, so
  // matching by index also checks that the append kept the order. The sizes must agree before the
  // loop indexes both lists.
  ASSERT_EQ(all.size(), games.size());
  for (size_t i = 3; i < games.size(); ++i) {
    const GameRow& g = games[i];
    ASSERT_EQ(all[i][0], std::to_string(g.game_id));
    ASSERT_EQ(all[i][1].value_or("NULL"), move_tree_text(g.move_tree)) << g.game_id;
    // An absent result must be NULL; 0 is already the number of `kOther`.
    ASSERT_EQ(all[i][2], g.result == GameResult::kAbsent
                             ? null
                             : Cell(std::to_string(static_cast<int>(g.result))));
    ASSERT_EQ(all[i][3], g.white);
    // A filler row has one header or none, so the cardinality is either 1 or NULL.
    ASSERT_EQ(all[i][4], g.headers ? Cell("1") : null);
    ASSERT_EQ(all[i][5], std::to_string(g.min_wp));
  }

  const auto stored = query_rows(c, "SELECT game_id, move_id, comment, starting_comment, nags::VARCHAR "
                                    "FROM annotations");
  // `k` walks the stored rows while the loop walks the source. It moves only for rows with
  // content, so a skipped row that was stored after all would shift the later comparisons.
  size_t k = 0;
  for (const AnnotationRow a : notes) {
    if (!a.comment && !a.starting_comment && !a.nags) continue;
    ASSERT_LT(k, stored.size());
    const auto& row = stored[k++];
    ASSERT_EQ(row[0], std::to_string(a.game_id));
    ASSERT_EQ(row[1], std::to_string(a.move_id));
    ASSERT_EQ(row[2], a.comment);
    ASSERT_EQ(row[3], a.starting_comment);
    const Cell nags = !a.nags ? null : a.nags->empty() ? Cell("[]") : Cell("[1, 255, 14]");
    ASSERT_EQ(row[4], nags);
  }
  EXPECT_EQ(k, stored.size());
  // Three of the four kinds have content: 7000 * 3 / 4 = 5250. The fixed number holds even if the
  // skip condition above were to change along with the writer.
  EXPECT_EQ(k, 5250u);
}

TEST(TableWriter, DescribeShowsTheTableLayouts) {
  TempDir dir;
  DuckDatabase db = create_native(dir.str() + "/database.db");
  const auto games = query_rows(db.connection(), "SELECT column_name, column_type, \"null\" "
                                                 "FROM (DESCRIBE games)");
  // The columns marked "NO" are `game_id`, the ten minima and the two promotion flags. Order
  // matters here, since the comparison goes by position.
  const std::vector<std::vector<std::string>> expected = {
      {"game_id", "INTEGER", "NO"},        {"event", "VARCHAR", "YES"},
      {"site", "VARCHAR", "YES"},          {"date", "UINTEGER", "YES"},
      {"round", "VARCHAR", "YES"},         {"white", "VARCHAR", "YES"},
      {"black", "VARCHAR", "YES"},         {"result", "UTINYINT", "YES"},
      {"white_elo", "USMALLINT", "YES"},   {"black_elo", "USMALLINT", "YES"},
      {"eco", "VARCHAR", "YES"},           {"annotator", "VARCHAR", "YES"},
      {"time_control", "VARCHAR", "YES"},  {"move_count", "SMALLINT", "YES"},
      {"tags", "VARCHAR[]", "YES"},        {"move_tree", "USMALLINT[]", "YES"},
      {"starting_fen", "VARCHAR", "YES"},  {"min_wp", "UTINYINT", "NO"},
      {"min_wn", "UTINYINT", "NO"},        {"min_wb", "UTINYINT", "NO"},
      {"min_wr", "UTINYINT", "NO"},        {"min_wq", "UTINYINT", "NO"},
      {"min_bp", "UTINYINT", "NO"},        {"min_bn", "UTINYINT", "NO"},
      {"min_bb", "UTINYINT", "NO"},        {"min_br", "UTINYINT", "NO"},
      {"min_bq", "UTINYINT", "NO"},        {"has_promo_w", "BOOLEAN", "NO"},
      {"has_promo_b", "BOOLEAN", "NO"},    {"created_at", "TIMESTAMP WITH TIME ZONE", "YES"},
      {"updated_at", "TIMESTAMP WITH TIME ZONE", "YES"},
      {"headers", "MAP(VARCHAR, VARCHAR)", "YES"},
  };
  ASSERT_EQ(games.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(games[i][0], expected[i][0]);
    EXPECT_EQ(games[i][1], expected[i][1]) << expected[i][0];
    EXPECT_EQ(games[i][2], expected[i][2]) << expected[i][0];
  }
  const auto notes = query_rows(db.connection(), "SELECT column_name, column_type, \"null\" "
                                                 "FROM (DESCRIBE annotations)");
  const std::vector<std::vector<Cell>> expected_notes = {
      {"game_id", "INTEGER", "NO"},
      {"move_id", "INTEGER", "NO"},
      {"comment", "VARCHAR", "YES"},
      {"starting_comment", "VARCHAR", "YES"},
      {"nags", "UTINYINT[]", "YES"},
  };
  EXPECT_EQ(notes, expected_notes);
  // The minima and flags carry their defaults.
  EXPECT_EQ(query_one(db.connection(),
                      "SELECT count(*) FROM duckdb_columns() WHERE table_name = 'games' AND "
                      "column_default IS NOT NULL"),
            "12");
}

TEST(TableWriter, StatementTextsAreExact) {
  const std::string games = games_table_statement();
  // The 46 characters are the first line with its newline (21), the indent (16) and "game_id I"
  // (9), so spacing is pinned along with the words.
  EXPECT_EQ(games.substr(0, 46), "CREATE TABLE games (\n                game_id I");
  EXPECT_NE(games.find("updated_at TIMESTAMPTZ\n                ,headers MAP(VARCHAR, VARCHAR)\n"
                       "            )"),
            std::string::npos);
  EXPECT_EQ(games.back(), ')');
  // One newline follows the opening bracket and one follows each of the 32 column lines.
  EXPECT_EQ(std::count(games.begin(), games.end(), '\n'), 33);
  EXPECT_EQ(annotations_table_statement(),
            "CREATE TABLE annotations (\n"
            "                game_id INTEGER NOT NULL,\n"
            "                move_id INTEGER NOT NULL,\n"
            "                comment VARCHAR,\n"
            "                starting_comment VARCHAR,\n"
            "                nags UTINYINT[]\n"
            "            )");
}

TEST(TableWriter, RefusesATableOfAnotherLayout) {
  TempDir dir;
  DuckDatabase db = open_db(dir.str() + "/x.db");
  std::string changed = games_table_statement();
  // The replacement is padded to the same 13 characters; the extra spaces mean nothing to SQL.
  // Only the type of one column differs from what the writer expects.
  changed.replace(changed.find("date UINTEGER"), 13, "date BIGINT  ");
  ASSERT_TRUE(db.execute(changed).is_ok());
  ASSERT_TRUE(db.execute("CREATE TABLE annotations (game_id INTEGER, move_id INTEGER)").is_ok());
  GamesTableWriter games;
  std::vector<GameRow> rows(1);
  auto failure = games.append(db.connection(), rows);
  ASSERT_FALSE(failure.is_ok());
  // `rfind` with position 0 can match only at the start, so this is a prefix test. Columns are
  // counted from one in the message: `date` comes after `game_id`, `event` and `site`.
  EXPECT_EQ(failure.message().rfind("Failed to build games RecordBatch: column 4", 0), 0u) << failure.message();

  AnnotationsTableWriter notes;
  AnnotationRows kept;
  // The row needs content, or the append would succeed without looking at the table.
  kept.set_comment(kept.add(0, 0), "x");
  failure = notes.append(db.connection(), kept);
  ASSERT_FALSE(failure.is_ok());
  EXPECT_EQ(failure.message().rfind("Failed to build annotations RecordBatch: ", 0), 0u) << failure.message();
  EXPECT_EQ(query_one(db.connection(), "SELECT count(*) FROM games"), "0");
}

TEST(TableWriter, ReportsDuckDbFailuresAndStoresNothingOfTheBatch) {
  TempDir dir;
  DuckDatabase db = open_db(dir.str() + "/x.db");
  std::string keyed = games_table_statement();
  // The primary key gives the test a failure that depends on the data, not on the layout: the
  // columns keep their types, so the writer accepts the table.
  keyed.replace(keyed.find("game_id INTEGER NOT NULL"), 24, "game_id INTEGER PRIMARY KEY");
  ASSERT_TRUE(db.execute(keyed).is_ok());
  GamesTableWriter games;
  std::vector<GameRow> rows(3000);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].game_id = static_cast<int32_t>(i);
  ASSERT_TRUE(games.append(db.connection(), rows).is_ok());
  // The batch is the last row alone, whose id 2999 is already stored. The duplicate is reported
  // when the appender flushes, and the count must stay at 3000.
  auto failure = games.append(db.connection(), std::span<const GameRow>(rows).subspan(2999));
  ASSERT_FALSE(failure.is_ok());
  EXPECT_EQ(failure.message().rfind("Failed to flush appender: ", 0), 0u) << failure.message();
  EXPECT_EQ(query_one(db.connection(), "SELECT count(*) FROM games"), "3000");

  // No table at all: the appender cannot be made.
  AnnotationsTableWriter notes;
  AnnotationRows kept;
  // An empty nag list is enough content to make the writer ask for an appender, which fails
  // because this database has no annotations table.
  kept.set_nags(kept.add(0, 0), {});
  failure = notes.append(db.connection(), kept);
  ASSERT_FALSE(failure.is_ok());
  EXPECT_EQ(failure.message().rfind("Failed to create annotations appender: ", 0), 0u) << failure.message();
}

TEST(TableWriter, AnnotationRowsWithoutContentOpenNoAppender) {
  TempDir dir;
  DuckDatabase db = open_db(dir.str() + "/x.db");  // no annotations table: an appender would fail
  AnnotationsTableWriter notes;
  AnnotationRows empty;
  // These rows have ids but no comment, starting comment or nags, so there is nothing to store;
  // the list with no rows at all is the second case.
  for (int i = 0; i < 5; ++i) empty.add(1, i);
  EXPECT_TRUE(notes.append(db.connection(), empty).is_ok());
  EXPECT_TRUE(notes.append(db.connection(), AnnotationRows()).is_ok());
}

}  // namespace
}  // namespace tavrik
