// Import, export, import again: both databases hold the same games and annotations rows
// (the timestamps aside). Also pgn-extract reads the exported corpus without a complaint.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "export_test_db.h"
#include "support/duck_query.h"

namespace tavrik {
namespace {

// A count read back as text; -1 when it is not a number (the text is then a failure).
int64_t as_count(const std::string& text) {
  char* end = nullptr;
  // strtoll stops at the first character that is not part of a number, so "12x" leaves end on the
  // x and fails the check below. Empty text needs its own test, because there end already points
  // at the terminating zero.
  const long long n = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') {
    ADD_FAILURE() << text;
    return -1;
  }
  return n;
}

// Rows of `table` in one database that the other lacks (as multisets), both ways.
int64_t differing_rows(const std::string& a, const std::string& b, const std::string& table,
                       const std::string& columns) {
  const test::DuckFile memory("");
  EXPECT_TRUE(memory.ok()) << memory.open_error();
  // One query can only compare the two files when a single connection has both attached; READ_ONLY
  // keeps the comparison from changing them.
  EXPECT_EQ(memory.run("ATTACH '" + a + "' AS a (READ_ONLY); ATTACH '" + b + "' AS b (READ_ONLY)"), "");
  // EXCEPT ALL counts duplicates: a row stored twice in a and once in b gives 1, where plain
  // EXCEPT would give 0. Each direction finds only one side's surplus, so the sum is needed, and a
  // row changed in one column counts as 2.
  return as_count(memory.one(
      "SELECT (SELECT count(*) FROM (SELECT " + columns + " FROM a." + table + " EXCEPT ALL SELECT " + columns +
      " FROM b." + table + ")) + (SELECT count(*) FROM (SELECT " + columns + " FROM b." + table +
      " EXCEPT ALL SELECT " + columns + " FROM a." + table + "))"));
}

int64_t row_count(const std::string& path, const std::string& table) {
  const test::DuckFile db(path, test::DuckOpen::kReadOnly);
  EXPECT_TRUE(db.ok()) << db.open_error();
  return as_count(db.one("SELECT count(*) FROM " + table));
}

// game_id is compared too, so the second import must give every game the same number as the first.
constexpr const char* kGameColumns =
    "game_id, event, site, date, round, white, black, result, white_elo, black_elo, eco, annotator, "
    "time_control, move_count, tags, move_tree, starting_fen, min_wp, min_wn, min_wb, min_wr, min_wq, min_bp, "
    "min_bn, min_bb, min_br, min_bq, has_promo_w, has_promo_b, map_entries(headers)";
constexpr const char* kAnnotationColumns = "game_id, move_id, comment, starting_comment, nags";

// Each step reads the file the step before it wrote, so a failed import or export returns from
// here at once through ASSERT.
void round_trip(const std::string& pgn) {
  test::TempDir dir;
  const auto first = test::run_program({TAVRIK_BIN, pgn, "--output", dir.file("a")});
  ASSERT_EQ(first.status, 0) << first.err;
  const auto exported = test::run_program({TAVRIK_BIN, "export", dir.file("a/database.db"), "-o", dir.file("out.pgn")});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.err, "");
  const auto second = test::run_program({TAVRIK_BIN, dir.file("out.pgn"), "--output", dir.file("b")});
  ASSERT_EQ(second.status, 0) << second.err;
  const std::string a = dir.file("a/database.db"), b = dir.file("b/database.db");
  // Two empty databases would pass every comparison below.
  EXPECT_GT(row_count(a, "games"), 0);
  EXPECT_EQ(row_count(a, "games"), row_count(b, "games"));
  EXPECT_EQ(row_count(a, "annotations"), row_count(b, "annotations"));
  EXPECT_EQ(differing_rows(a, b, "games", kGameColumns), 0) << pgn;
  EXPECT_EQ(differing_rows(a, b, "annotations", kAnnotationColumns), 0) << pgn;

  const char* tool = "/usr/games/pgn-extract";
  // Without the tool at this path the check is left out and does not fail the test.
  if (std::filesystem::exists(tool)) {
    const auto pe = test::run_program({tool, "-s", "-o", dir.file("pe.pgn"), dir.file("out.pgn")});
    EXPECT_EQ(pe.status, 0);
    EXPECT_EQ(pe.err.find("Failed"), std::string::npos) << pe.err;
  }
}

TEST(ExportRoundTrip, SampleCollection) { round_trip(std::string(TAVRIK_SOURCE_DIR) + "/samples/classics.pgn"); }

TEST(ExportRoundTrip, PolyglotFixtureGames) {
  round_trip(std::string(TAVRIK_SOURCE_DIR) + "/tests/data/polyglot/random_games.pgn");
}

}  // namespace
}  // namespace tavrik
