// The evaluation filter on a small hand-made dump (tests/data/evals/dump.jsonl): pricing
// from principal variations and child records, the cut rule from the mover's side,
// re-weighting, the debug log and its summary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "book/book_evals.h"
#include "book_input/eval_dump.h"
#include "book_evals_support.h"
#include "book_test_util.h"

namespace tavrik {
namespace {

using namespace evals_test;
using test::TempDir;

const std::string kE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -";
const std::string kE4C5 = "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -";
const std::string kD4D5 = "rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq -";
const std::string kD4 = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq -";
const std::string kD4Nf6 = "rnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq -";
// White can castle here, so this position tests that e1g1 in the dump finds the book's e1h1.
const std::string kRuy = "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq -";

// Moves use the book's own form, so castling is e1h1. The weights of one position need not add up
// to anything; a share is the weight divided by their sum.
const std::vector<BookMove> kBook = {
    {kS0, "e2e4", 65535},   {kS0, "d2d4", 30000},   {kS0, "g2g4", 100},    {kS0, "b1c3", 50},
    {kE4, "e7e5", 65535},   {kE4, "c7c5", 30000},   {kE4, "g7g5", 100},    {kE4E5, "g1f3", 65535},
    {kE4E5, "f1c4", 40000}, {kE4C5, "g1f3", 65535}, {kE4C5, "b1c3", 20000}, {kD4D5, "c1g5", 65535},
    {kD4, "d7d5", 65535},   {kD4, "g8f6", 40000},   {kD4Nf6, "c2c4", 65535}, {kD4Nf6, "g2g3", 10000},
    {kRuy, "e1h1", 65535},  {kRuy, "b5a4", 50000},
};

std::string fixture(const std::string& name) {
  return std::string(TAVRIK_SOURCE_DIR) + "/tests/data/evals/" + name;
}

// One expected gap record; "null" for an absent number.
struct Row {
  std::string fen, move;
  uint16_t weight;
  // Kept as the literal JSON text, so that one field can hold either a number or null. Both gap
  // and after_cp are seen from the mover: with Black to move, a dump score of 260 against a best
  // of 20 gives gap 240 and after_cp -260.
  std::string src, cdepth, gap, after_cp;
  // Depth of the position's own record, 0 when the dump has none; cdepth is the depth of the child
  // record, if that gave the price.
  int64_t pdepth;
  int n_book;
  // Share is written with all its digits because the log is compared as text: 65535 / (65535 +
  // 30000 + 100 + 50) = 0.6849035899043737.
  std::string share, verdict;
};

// Every book move of kBook, priced against the fixture by hand (default cut rule:
// gap >= 200 and after_cp <= -50).
const std::vector<Row> kRows = {
    // White to move, record of depth 30 (the equal-depth line later in the dump is ignored).
    {kS0, "e2e4", 65535, "pv", "null", "0", "30", 30, 4, "0.6849035899043737", "keep"},
    {kS0, "d2d4", 30000, "pv", "null", "5", "25", 30, 4, "0.31352876626430476", "keep"},
    {kS0, "g2g4", 100, "pv", "null", "230", "-200", 30, 4, "0.0010450958875476825", "cut"},
    // Not in the variations; the position after it is in the dump only as a child, and
    // Black mates in 3 there: -30000 + 300.
    {kS0, "b1c3", 50, "child", "18", "29730", "-29700", 30, 4, "0.0005225479437738412", "cut"},
    // Black to move: best is the lowest score, 20; e7e5 at +260 is 240 worse for Black.
    {kE4, "e7e5", 65535, "pv", "null", "240", "-260", 25, 3, "0.6852616719820149", "cut"},
    {kE4, "c7c5", 30000, "pv", "null", "0", "-20", 25, 3, "0.313692685732211", "keep"},
    {kE4, "g7g5", 100, "none", "null", "null", "null", 25, 3, "0.0010456422857740367", "keep"},
    // Losing already: -80 best, -300 is 220 worse and at or below -50.
    {kE4E5, "g1f3", 65535, "pv", "null", "0", "-80", 36, 2, "0.62097882219169", "keep"},
    {kE4E5, "f1c4", 40000, "pv", "null", "220", "-300", 36, 2, "0.37902117780831", "cut"},
    // Won already: 250 worse, yet +250 for the mover stays.
    {kE4C5, "g1f3", 65535, "pv", "null", "0", "500", 20, 2, "0.7661775881218215", "keep"},
    {kE4C5, "b1c3", 20000, "pv", "null", "250", "250", 20, 2, "0.2338224118781785", "keep"},
    // The only book move is measured against the record's best (+30).
    {kD4D5, "c1g5", 65535, "pv", "null", "230", "-200", 22, 1, "1.0", "cut"},
    // Not in the dump at all.
    {kD4, "d7d5", 65535, "none", "null", "null", "null", 0, 2, "0.62097882219169", "keep"},
    {kD4, "g8f6", 40000, "none", "null", "null", "null", 0, 2, "0.37902117780831", "keep"},
    // Only one move priced: it is the best. cp wins over mate in the same variation.
    {kD4Nf6, "c2c4", 65535, "pv", "null", "0", "35", 20, 2, "0.8676110412391607", "keep"},
    {kD4Nf6, "g2g3", 10000, "none", "null", "null", "null", 20, 2, "0.13238895876083934", "keep"},
    // "e1g1" in the dump is stored as the king taking its rook.
    {kRuy, "e1h1", 65535, "pv", "null", "0", "35", 24, 2, "0.5672307093088674", "keep"},
    {kRuy, "b5a4", 50000, "pv", "null", "5", "30", 24, 2, "0.43276929069113257", "keep"},
};

// Writes the keys in alphabetical order without spaces, as the filter does. Any change to the
// record's format must be made here as well, or every row differs.
std::string row_line(const Row& r) {
  return "{\"after_cp\":" + r.after_cp + ",\"cdepth\":" + r.cdepth + ",\"gap\":" + r.gap +
         ",\"key\":\"" + hex(key_of(r.fen), 16) + "\",\"move\":\"" + hex(code_of(r.move), 4) +
         "\",\"n_book\":" + std::to_string(r.n_book) + ",\"pdepth\":" + std::to_string(r.pdepth) +
         ",\"share\":" + r.share + ",\"src\":\"" + r.src + "\",\"type\":\"gap\",\"verdict\":\"" +
         r.verdict + "\",\"weight\":" + std::to_string(r.weight) + "}";
}

// The log is ordered by position key and then by move code, while kRows is grouped by position for
// reading, so the rows are sorted before they are compared.
std::vector<std::string> expected_gap_lines() {
  std::vector<std::pair<std::tuple<uint64_t, uint16_t>, std::string>> rows;
  for (const Row& r : kRows) rows.push_back({{key_of(r.fen), code_of(r.move)}, row_line(r)});
  // No two rows share both key and move, so the text of a line never decides the order.
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> out;
  for (auto& [k, line] : rows) out.push_back(line);
  return out;
}

using test::lines_of;

// The counts fit together: 5 cut and 13 kept make the 18 book moves, as do 14 priced and 4
// unpriced. Of the 8 book positions only kD4 is not in the dump, which leaves 7 indexed. The one
// child is the position after b1c3, and the emptied position is kD4D5, whose only move is cut.
const char* kSummary =
    "{\"children_indexed\":1,\"cut\":5,\"debug_records\":18,\"dump_lines\":18,\"kept\":13,"
    "\"matched_lines\":10,\"parse_fail\":6,\"positions_emptied\":1,\"positions_indexed\":7,"
    "\"priced\":14,\"type\":\"filter_summary\",\"unpriced\":4}";

// Holds the log as text, since its file lives in a temporary folder that belongs to run_filter().
struct FilterRun {
  EvalFilterResult result;
  std::string log;
  uint64_t counter = 0;
};

// Runs the filter on kBook with a fresh log. The defaults are the cut rule that kRows was worked
// out for, and a log limit far above its 18 records.
FilterRun run_filter(const std::string& dump_path, size_t workers, int64_t min_gap = 200,
                     int64_t max_after_cp = -50, uint64_t log_limit = 1000000) {
  TempDir dir("evals-filter");
  // The folder "sub" does not exist yet; opening the log has to create it.
  const std::string log_path = dir.file("sub/debug.jsonl");
  ErrorLog log = open_debug_log(log_path, log_limit).value();
  EXPECT_TRUE(log.file);
  auto dump = book_test::open_or_null(dump_path, workers);
  // ASSERT_TRUE would not compile here, because it returns without a value and this function
  // returns a FilterRun.
  EXPECT_TRUE(dump);
  std::atomic<uint64_t> counter{0};
  auto r = filter_book_by_evals(entries_of(kBook), child_index_of(kBook), *dump, min_gap,
                                max_after_cp, workers, log, counter);
  EXPECT_TRUE(r.is_ok());
  EXPECT_FALSE(log.file) << "the filter closes the log";
  FilterRun run;
  // After a failed run the result keeps its default values, so the caller's own checks fail too.
  if (r) run.result = *r;
  // Read only after the filter has closed the file; before that, buffered lines could still be
  // missing.
  run.log = test::read_file(log_path);
  run.counter = counter.load();
  return run;
}

TEST(BookEvalsFilter, PricesCutsAndReweightsTheHandMadeDump) {
  // The plain and the compressed dump must give the same log and the same entries.
  for (const char* name : {"dump.jsonl", "dump.jsonl.zst"}) {
    for (size_t workers : {size_t{1}, size_t{4}}) {
      SCOPED_TRACE(std::string(name) + " workers " + std::to_string(workers));
      FilterRun run = run_filter(fixture(name), workers);

      std::vector<std::string> expected = expected_gap_lines();
      expected.push_back(kSummary);
      // The whole log is compared in order, so records written in an order that depends on the
      // workers would fail here.
      EXPECT_EQ(lines_of(run.log), expected);
      // Counts each line of the dump, including the skipped and the broken ones.
      EXPECT_EQ(run.counter, 18u);

      // One of the five is the only move of kD4D5, so that position is missing altogether from the
      // entries below.
      EXPECT_EQ(run.result.cut, 5u);
      EXPECT_EQ(run.result.unpriced, 4u);
      // Survivors re-weighted against the best kept move of their position: in 1.e4 the
      // top move is cut, so 30000 -> 65535 and 100 -> 218 (218.45 rounded).
      EXPECT_EQ(run.result.entries, entries_of({
                                        {kS0, "e2e4", 65535},
                                        {kS0, "d2d4", 30000},
                                        {kE4, "c7c5", 65535},
                                        {kE4, "g7g5", 218},
                                        {kE4E5, "g1f3", 65535},
                                        {kE4C5, "g1f3", 65535},
                                        {kE4C5, "b1c3", 20000},
                                        {kD4, "d7d5", 65535},
                                        {kD4, "g8f6", 40000},
                                        {kD4Nf6, "c2c4", 65535},
                                        {kD4Nf6, "g2g3", 10000},
                                        {kRuy, "e1h1", 65535},
                                        {kRuy, "b5a4", 50000},
                                    }));
    }
  }
}

TEST(BookEvalsFilter, MaxAfterCpAndMinGapMoveTheCut) {
  // At -400 only the mate-in-3 child is low enough; min_gap 231 spares the 230 gaps and
  // the 220 one too.
  FilterRun deep = run_filter(fixture("dump.jsonl"), 2, 200, -400);
  // Both conditions must hold for a cut. The gaps of 220 to 240 still pass 200, but their moves
  // leave the mover at -200 to -300, which is above -400.
  EXPECT_EQ(deep.result.cut, 1u);
  // The gap is compared with >=, so 231 is the smallest setting that spares a gap of 230.
  FilterRun wide = run_filter(fixture("dump.jsonl"), 2, 231, -50);
  EXPECT_EQ(wide.result.cut, 2u);  // b1c3 (29730) and e7e5 (240)
}

// The summary is compared with the same kSummary each time, so debug_records stays 18 whatever the
// limit: it counts the records offered, not those written.
TEST(BookEvalsFilter, LineLimitCapsGapRecordsButNotTheSummary) {
  FilterRun none = run_filter(fixture("dump.jsonl"), 1, 200, -50, 0);
  EXPECT_EQ(lines_of(none.log), std::vector<std::string>{kSummary});
  FilterRun two = run_filter(fixture("dump.jsonl"), 1, 200, -50, 2);
  const auto lines = lines_of(two.log);
  ASSERT_EQ(lines.size(), 3u);
  // The limit keeps the first records in sorted order, not just any two of them.
  EXPECT_EQ(lines[0], expected_gap_lines()[0]);
  EXPECT_EQ(lines[2], kSummary);
}

TEST(BookEvalsFilter, WithoutLogFileTheResultIsTheSame) {
  auto dump = book_test::open_or_null(fixture("dump.jsonl"), 2);
  ASSERT_TRUE(dump);
  // Without a path the call still succeeds and gives a log that has no file.
  ErrorLog log = open_debug_log(std::nullopt, 1000000).value();
  std::atomic<uint64_t> counter{0};
  auto r = filter_book_by_evals(entries_of(kBook), child_index_of(kBook), *dump, 200, -50, 2, log,
                                counter);
  ASSERT_TRUE(r.is_ok());
  const auto& res = *r;
  EXPECT_EQ(res.cut, 5u);
  EXPECT_EQ(res.entries.size(), 13u);
  EXPECT_EQ(res.stats.debug_records, 0u);  // nothing offered without a file
  EXPECT_EQ(log.issues, 0u);
}

TEST(BookEvalsFilter, NoEntriesStillReadsTheWholeDump) {
  auto dump = book_test::open_or_null(fixture("dump.jsonl.zst"), 2);
  ASSERT_TRUE(dump);
  ErrorLog log;
  std::atomic<uint64_t> counter{0};
  // With no entries there are no wanted positions, yet the dump is read to its end, so its line
  // counts and any read error are still reported.
  auto r = filter_book_by_evals({}, ChildIndex{}, *dump, 200, -50, 2, log, counter);
  ASSERT_TRUE(r.is_ok());
  const auto& res = *r;
  EXPECT_TRUE(res.entries.empty());
  EXPECT_EQ(res.cut, 0u);
  EXPECT_EQ(res.unpriced, 0u);
  EXPECT_EQ(res.stats.dump_lines, 18u);
  // With nothing wanted every line with a readable position is skipped unparsed.
  EXPECT_EQ(res.stats.matched_lines, 0u);
  // In kSummary parse_fail is 6. The other two are lines whose position is readable, and those can
  // fail only when the position is wanted.
  EXPECT_EQ(res.stats.parse_fail, 4u);  // no "fen":" key (twice), unreadable FEN, bad UTF-8
  EXPECT_EQ(counter.load(), 18u);
}

TEST(BookEvalsFilter, BrokenDumpIsReturnedAndWritesNoRecords) {
  TempDir dir("evals-broken");
  const std::string dump_path = dir.file("dump.jsonl.zst");
  // A frame cut short in the middle.
  std::string z = book_test::zstd_frame(test::read_file(fixture("dump.jsonl")));
  // Half a frame still opens, so the damage comes to light only while the filter is reading.
  test::write_file(dump_path, z.substr(0, z.size() / 2));
  auto dump = book_test::open_or_null(dump_path, 2);
  ASSERT_TRUE(dump);
  const std::string log_path = dir.file("debug.jsonl");
  ErrorLog log = open_debug_log(log_path, 100).value();
  std::atomic<uint64_t> counter{0};
  auto r = filter_book_by_evals(entries_of(kBook), child_index_of(kBook), *dump, 200, -50, 2, log,
                                counter);
  // An error partway through must fail the filter; cutting with the part already read would give a
  // different book without notice.
  ASSERT_EQ(r.status().code(), StatusCode::input_error);
  // Closes the log first, so that a buffered record would be in the file when it is read back.
  log.file.reset();
  // Not even a summary is written, so a log without one belongs to a run that did not finish.
  EXPECT_EQ(test::read_file(log_path), "");
}

// Dump scores at the ends of the i64 range: the gap and the mover's score saturate.
TEST(BookEvalsFilter, ExtremeScoresSaturate) {
  TempDir dir("evals-extreme");
  const std::string dump_path = dir.file("dump.jsonl");
  // The huge mate counts have opposite signs. Multiplied by 100 they leave the i64 range in both
  // directions: -9223372036854775807 ends at the top and 9223372036854775807 at the bottom.
  test::write_file(
      dump_path,
      "{\"fen\":\"" + kE4 +
          "\",\"evals\":[{\"pvs\":[{\"cp\":-9223372036854775808,\"line\":\"c7c5\"},"
          "{\"cp\":9223372036854775807,\"line\":\"e7e5\"}],\"depth\":1}]}\n"
          "{\"fen\":\"" +
          kS0 +
          "\",\"evals\":[{\"pvs\":[{\"mate\":-9223372036854775807,\"line\":\"g2g4\"},"
          "{\"mate\":9223372036854775807,\"line\":\"e2e4\"}],\"depth\":1}]}\n");
  const std::vector<BookMove> book = {
      {kE4, "c7c5", 100}, {kE4, "e7e5", 100}, {kS0, "e2e4", 100}, {kS0, "g2g4", 100}};
  auto dump = book_test::open_or_null(dump_path, 1);
  ASSERT_TRUE(dump);
  const std::string log_path = dir.file("debug.jsonl");
  ErrorLog log = open_debug_log(log_path, 100).value();
  std::atomic<uint64_t> counter{0};
  auto r = filter_book_by_evals(entries_of(book), child_index_of(book), *dump, 200, -50, 1, log,
                                counter);
  ASSERT_TRUE(r.is_ok());
  const std::string text = test::read_file(log_path);
  const std::string max = "9223372036854775807", min = "-9223372036854775808";
  // Picks the log line of one move by its key and move code, so the checks do not depend on the
  // sorted order.
  auto line_of = [&](const std::string& fen, const std::string& move) {
    for (const auto& l : lines_of(text))
      if (l.find(hex(key_of(fen), 16)) != std::string::npos &&
          l.find("\"move\":\"" + hex(code_of(move), 4)) != std::string::npos)
        return l;
    // An empty string contains none of the expected texts, so a missing record fails the check
    // that asked for it.
    return std::string();
  };
  // Black to move: best is i64 min; e7e5 is i64 max: the gap saturates at i64 max; the
  // best's own mover score (-i64 min) saturates at i64 max.
  EXPECT_NE(line_of(kE4, "e7e5").find("{\"after_cp\":-" + max + ",\"cdepth\":null,\"gap\":" + max),
            std::string::npos);
  EXPECT_NE(line_of(kE4, "c7c5").find("{\"after_cp\":" + max + ",\"cdepth\":null,\"gap\":0"),
            std::string::npos);
  // Mate scores of huge move counts saturate too: -30000 - 100 * m.
  EXPECT_NE(line_of(kS0, "e2e4").find("{\"after_cp\":" + min + ",\"cdepth\":null,\"gap\":" + max),
            std::string::npos);
  EXPECT_NE(line_of(kS0, "g2g4").find("{\"after_cp\":" + max + ",\"cdepth\":null,\"gap\":0"),
            std::string::npos);
  // A saturated gap still counts as a very large one. With wrapping arithmetic it could turn
  // negative, and the worst moves would be kept.
  EXPECT_EQ(r->cut, 2u);  // e7e5, e2e4
}

TEST(BookEvalsFilter, ShareNumberFormat) {
  // Covers both ends of plain notation: 0.00001 is written out while 0.000001 becomes 1e-6, and
  // 1e16 has an exponent too. Whole numbers in between keep a ".0", so 123 is written as 123.0.
  const std::vector<std::pair<double, const char*>> cases = {
      {1.0, "1.0"},
      {0.5, "0.5"},
      {1.0 / 3, "0.3333333333333333"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.0 / (65535.0 * 50), "3.0518043793392845e-7"},
      {0.0, "0.0"},
      {0.25, "0.25"},
      {123.0, "123.0"},
      {1e16, "1e16"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(format_json_double(v), text) << v;

  // Fields not set here show their defaults: the absent numbers print as null, pdepth as 0, src as
  // none and the verdict as keep.
  GapRow row;
  // Key and move are padded with zeros to 16 and 4 hex digits, so 0x31c is written as 031c.
  row.key = 0x00000000000000abULL;
  row.move = 0x31c;
  row.share = 0.5;
  row.n_book = 2;
  row.weight = 7;
  EXPECT_EQ(gap_record_line(row),
            "{\"after_cp\":null,\"cdepth\":null,\"gap\":null,\"key\":\"00000000000000ab\","
            "\"move\":\"031c\",\"n_book\":2,\"pdepth\":0,\"share\":0.5,\"src\":\"none\","
            "\"type\":\"gap\",\"verdict\":\"keep\",\"weight\":7}");
}

TEST(BookEvalsDebugLog, EvalsSourceRecordAndUnwritableLog) {
  TempDir dir("evals-source");
  const std::string dump_path = dir.file("lichess_db_eval.jsonl");
  // The source record needs only the file's size and time, so the content does not have to be
  // JSON.
  test::write_file(dump_path, "12345");
  const std::string log_path = dir.file("a/b/debug.jsonl");
  {
    ErrorLog log = open_debug_log(log_path, 10).value();
    ASSERT_TRUE(log.file);
    write_evals_source(log, dump_path);
    // A file that cannot be examined is passed over without an error, and issues stays at 1.
    write_evals_source(log, dir.file("missing.jsonl"));  // no metadata: no record
    EXPECT_EQ(log.issues, 1u);
  }
  struct stat st;
  ASSERT_EQ(::stat(dump_path.c_str(), &st), 0);
  // The record holds the file name alone, without its folder. The log was closed at the end of the
  // block above, so the line is on disk by now.
  EXPECT_EQ(test::read_file(log_path),
            "{\"bytes\":5,\"mtime\":" + std::to_string(st.st_mtim.tv_sec) +
                ",\"path\":\"lichess_db_eval.jsonl\",\"type\":\"evals_source\"}\n");
  {
    // Opening the same path again empties the file, which is why the record written above is gone
    // at the end.
    ErrorLog log = open_debug_log(log_path, 0).value();  // limit 0: counted, not written
    write_evals_source(log, dump_path);
    EXPECT_EQ(log.issues, 1u);
    EXPECT_EQ(log.logged, 0u);
  }
  EXPECT_EQ(test::read_file(log_path), "");

  // A folder where the file should be.
  ErrorLog bad = open_debug_log(dir.str(), 10).value();
  EXPECT_FALSE(bad.file);
}

}  // namespace
}  // namespace tavrik

namespace tavrik {
namespace {

using namespace evals_test;
using test::TempDir;

TEST(BookEvalsStep, RefusesALogOverTheDumpTheInputOrTheBook) {
  TempDir dir("evals-refuse");
  const std::string dump = dir.file("dump.jsonl"), input = dir.file("games.pgn");
  test::write_file(dump, "x\n");
  test::write_file(input, "y\n");
  // The two names share no text but lead to one file, so comparing paths would not notice it.
  std::filesystem::create_hard_link(input, dir.file("other-name.pgn"));
  MakeBookOptions o;
  o.input = input;
  o.output = dir.file("book.bin");
  o.evals = dump;
  struct Case {
    std::string log;
    bool stats;
    int status;
    std::string err;
  };
  // Statuses are exit codes: 2 for a refusal, 0 for going ahead. The path through "./sub/.." must
  // be resolved as text, since "sub" does not exist.
  const std::vector<Case> cases = {
      {dump, false, 2, "make-book: --debug-log " + dump + " is the --evals file; refusing to overwrite it\n"},
      {dir.file("other-name.pgn"), false, 2,
       "make-book: --debug-log " + dir.file("other-name.pgn") + " is the --input file; refusing to overwrite it\n"},
      {dir.file("new.jsonl"), false, 0, ""},
      {dump, true, 0, ""},  // --stats never opens the log
      // The book does not exist yet: the same path, or a link that leads to it.
      {dir.file("book.bin"), false, 2,
       "make-book: --debug-log " + dir.file("book.bin") + " is the --output file; refusing to overwrite it\n"},
      {dir.file("./sub/../book.bin"), false, 2,
       "make-book: --debug-log " + dir.file("./sub/../book.bin") +
           " is the --output file; refusing to overwrite it\n"},
      {dir.file("to-book"), false, 2,
       "make-book: --debug-log " + dir.file("to-book") + " is the --output file; refusing to overwrite it\n"},
  };
  // The target is relative and so is looked up in the link's own folder. It does not exist yet; a
  // check that only compares existing files would let this log through, and the book would later
  // land on it.
  std::filesystem::create_symlink("book.bin", dir.file("to-book"));
  for (const Case& c : cases) {
    o.debug_log = c.log;
    o.stats = c.stats;
    const Status refused = refuse_debug_log_over_other_files(o);
    EXPECT_EQ(refused.exit_status(), c.status) << c.log;
    // The message carries no line feed of its own; one is added here to match the expected text.
    EXPECT_EQ(refused.message().empty() ? "" : refused.message() + "\n", c.err);
  }
  // The check itself must not open or empty the files it protects.
  EXPECT_EQ(test::read_file(dump), "x\n");
  EXPECT_EQ(test::read_file(input), "y\n");
}

TEST(BookEvalsStep, FiltersInPlaceAndReportsDumpErrors) {
  TempDir dir("evals-step");
  const std::string dump = dir.file("d.jsonl");
  const std::string s0 = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
  test::write_file(dump, "{\"fen\":\"" + s0 +
                                  "\",\"evals\":[{\"pvs\":[{\"cp\":30,\"line\":\"e2e4\"},"
                                  "{\"cp\":-300,\"line\":\"g2g4\"}],\"depth\":9}]}\n");
  // The dump does not mention d2d4, so it has no price. An unpriced move is kept and counted
  // separately.
  const std::vector<BookMove> book = {{s0, "e2e4", 65535}, {s0, "g2g4", 40000}, {s0, "d2d4", 20000}};
  std::vector<BookEntry> entries = entries_of(book);
  MakeBookOptions o;
  o.evals = dump;
  o.debug_log = dir.file("log/d.jsonl");
  // Capturing has to start before the call, as the report line goes straight to standard error.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(apply_evals_filter(o, 2, child_index_of(book), entries).is_ok());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "{\"filtered\":true,\"cut\":1,\"kept\":2,\"unpriced\":1}\n");
  // The vector passed in is changed itself. Its top move survives, so the weights left stay as
  // they were: 20000 is still 20000.
  EXPECT_EQ(entries, entries_of({{s0, "e2e4", 65535}, {s0, "d2d4", 20000}}));
  const std::string log = test::read_file(dir.file("log/d.jsonl"));
  EXPECT_EQ(log.rfind("{\"bytes\":", 0), 0u);
  // Three gap records and the source record at the head of the log make 4. When the filter is
  // called directly, as in run_filter(), there is no source record to count.
  EXPECT_NE(log.find("\"debug_records\":4,"), std::string::npos) << log;

  o.evals = dir.file("gone.jsonl");
  // The dump is gone while the options still name it, so the step returns an error with exit
  // status 1 rather than leaving the book unfiltered without notice.
  const Status gone = apply_evals_filter(o, 2, child_index_of(book), entries);
  EXPECT_EQ(gone.exit_status(), 1);
  EXPECT_EQ(gone.message(), "Error scanning --evals dump " + dir.file("gone.jsonl") + ": No such file or directory");
}

}  // namespace
}  // namespace tavrik
