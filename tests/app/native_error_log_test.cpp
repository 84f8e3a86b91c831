// The capped JSON-lines error log and its summary.
#include "native/error_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/files.h"
#include "support/full_stream.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::read_file;
using test::TempDir;

// Drives the error log through its calls and compares the bytes in the file and on standard error.
// Issues go in batches to log_issues, which counts them all but writes lines only up to the limit;
// write_issue_summary then adds one summary line and closes the file. The counters and the
// breakdown live in the ErrorLog and build up between the calls. The helper below makes records
// that differ only in class, detail and message, so the expected lines can be spelled out in full.
Issue issue(std::string issue_class, uint32_t detail, std::string message = "Nf9") {
  Issue i;
  i.message = std::move(message);
  i.desc = "A vs B (E, 2024.01.01)";
  i.issue_class = std::move(issue_class);
  i.action = "dropped";
  i.game = 3;
  i.detail = detail;
  i.ply = 5;
  return i;
}

// Issue lines are written as they go (a message may be huge); they are the very bytes the
// JSON library gives for the same record.
TEST(ErrorLog, IssueLinesAreTheLibrarysLines) {
  TempDir dir;
  const auto path = dir.path() / "log.jsonl";
  // The text with the embedded NUL passes its length, 4 + 1 + 5 + 3 = 13, because a string built
  // from the bare literal would end at the NUL.
  const std::vector<std::string> texts = {
      "", "plain", "quote \" back \\ slash /", std::string("nul \0 and \x01\x1f\x7f", 13), "\b\f\n\r\t",
      "M\xC3\xBCnchen \xE2\x82\xAC \xF0\x9F\x98\x80", "bad \xE2\x28 utf8 \xFF", std::string(100000, '\0')};
  std::vector<Issue> issues;
  std::string want;
  for (const std::string& t : texts) {
    Issue i = issue(t.empty() ? "c" : "bad_san", 7, t);
    i.desc = t + " vs B";
    // This is above the largest signed 32-bit number, and the game number below is above the
    // largest signed 64-bit one, so a signed conversion on the way would show as a negative value.
    i.offset = 4000000000u;
    i.game = 18000000000000000000ull;
    // The expected text must be built first, since log_issues empties the vector it is given.
    want += issue_line(i) + "\n";
    issues.push_back(i);
  }
  {
    // The log is destroyed at the end of this block without a summary, so whatever it still
    // buffers is in the file before the file is read.
    ErrorLog log = open_error_log(path.string(), 100).value();
    log_issues(log, issues);
  }
  EXPECT_TRUE(read_file(path) == want);
}

TEST(ErrorLog, WritesSortedLinesUpToTheLimitAndASummary) {
  TempDir dir;
  // Neither new nor new/folders exists yet, so opening the log has to create the parent folders.
  const auto path = dir.path() / "new/folders/errors.jsonl";
  ErrorLog log = open_error_log(path.string(), 2).value();
  // The two lines that fit keep this order, illegal_move before bad_san. The breakdown instead
  // counts all five, sorted by class and then by key: the two bad_san issues share key 0 and
  // become one entry, while text-format has one entry for 2 and one for 7.
  std::vector<Issue> issues = {issue("illegal_move", 0), issue("bad_san", 0),
                               issue("bad_san", 0), issue("text-format", 7),
                               issue("text-format", 2)};
  log_issues(log, issues);
  // The batch is used up even though three of its issues were past the limit, so the caller can
  // refill the same vector.
  EXPECT_TRUE(issues.empty());
  EXPECT_EQ(log.issues, 5u);
  EXPECT_EQ(log.logged, 2u);
  ::testing::internal::CaptureStderr();
  // The numbers are games, errors and truncated, in that order; issues and logged come from the
  // log itself.
  EXPECT_TRUE(write_issue_summary(log, 997, 5, 1).is_ok());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "error log capped at 2 lines (5 issues total); raise --error-log-limit to see the "
            "rest\n");
  // The summary is the third line of a log limited to two, so the limit does not apply to it.
  EXPECT_EQ(read_file(path),
            "{\"action\":\"dropped\",\"class\":\"illegal_move\",\"desc\":\"A vs B (E, "
            "2024.01.01)\",\"detail\":0,\"game\":3,\"message\":\"Nf9\",\"offset\":0,\"ply\":5}\n"
            "{\"action\":\"dropped\",\"class\":\"bad_san\",\"desc\":\"A vs B (E, "
            "2024.01.01)\",\"detail\":0,\"game\":3,\"message\":\"Nf9\",\"offset\":0,\"ply\":5}\n"
            "{\"breakdown\":[{\"class\":\"bad_san\",\"count\":2,\"key\":0},"
            "{\"class\":\"illegal_move\",\"count\":1,\"key\":0},"
            "{\"class\":\"text-format\",\"count\":1,\"key\":2},"
            "{\"class\":\"text-format\",\"count\":1,\"key\":7}],"
            "\"errors\":5,\"games\":997,\"issues\":5,\"logged\":2,\"truncated\":1,"
            "\"type\":\"summary\"}\n");
  // The file is closed for good: a second summary writes nothing.
  EXPECT_TRUE(write_issue_summary(log, 1, 1, 1).is_ok());
  const std::string after = read_file(path);
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 3);
}

TEST(ErrorLog, ZeroLimitAndNoIssues) {
  TempDir dir;
  const auto path = dir.path() / "e.jsonl";
  // Opening must truncate the file, or this line would stand before the summary.
  std::ofstream(path) << "old content that must go\n";
  {
    ErrorLog log = open_error_log(path.string(), 0).value();
    std::vector<Issue> none;
    log_issues(log, none);
    ::testing::internal::CaptureStderr();
    // No issue was left out, so even a limit of 0 prints no notice.
    EXPECT_TRUE(write_issue_summary(log, 12, 0, 0).is_ok());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
  EXPECT_EQ(read_file(path),
            "{\"breakdown\":[],\"errors\":0,\"games\":12,\"issues\":0,\"logged\":0,"
            "\"truncated\":0,\"type\":\"summary\"}\n");

  ErrorLog capped = open_error_log(path.string(), 0).value();
  std::vector<Issue> one = {issue("bad_fen", 0)};
  log_issues(capped, one);
  ::testing::internal::CaptureStderr();
  // Here one issue exceeds the limit of 0, and that is what brings the notice.
  EXPECT_TRUE(write_issue_summary(capped, 0, 1, 0).is_ok());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "error log capped at 0 lines (1 issues total); raise --error-log-limit to see the "
            "rest\n");
}

TEST(ErrorLog, WithoutAFileItOnlyCounts) {
  ErrorLog log = open_error_log(std::nullopt, 10).value();
  std::vector<Issue> issues = {issue("bad_san", 0), issue("bad_san", 0)};
  log_issues(log, issues);
  EXPECT_EQ(log.issues, 2u);
  // Without a file, logged still rises up to the limit, so it tells how many lines would have
  // fitted and not how many were written.
  EXPECT_EQ(log.logged, 2u);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(write_issue_summary(log, 1, 2, 0).is_ok());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  TempDir dir;
  ::testing::internal::CaptureStderr();
  // A log that cannot be opened does not fail the call: it gives a notice and a log without a
  // file, which value() can take.
  ErrorLog failed = open_error_log(dir.str(), 10).value();  // a folder cannot be opened as a file
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("Cannot write error log " + dir.str() + ": ", 0), 0u);
  EXPECT_FALSE(failed.file);
}

// The log's two lines on standard error are checked prints: one that cannot be written is
// the failure the opener or the summary returns.
TEST(ErrorLog, ANoticeThatCannotBePrintedIsTheFailure) {
  if (!test::FullStream::available()) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  const std::string path = (dir.path() / "e.jsonl").string();
  // The log is opened and filled before standard error is redirected, so only the two notices
  // below meet the full device.
  ErrorLog capped = open_error_log(path, 0).value();
  std::vector<Issue> one = {issue("bad_fen", 0)};
  log_issues(capped, one);
  const test::FullStream full(stderr);
  // The same kind of path gave a usable log in the test above; what fails here is printing the
  // notice.
  const Result<ErrorLog> unwritable = open_error_log(dir.str(), 10);  // a folder, not a file
  EXPECT_EQ(unwritable.status().message(), "failed printing to stderr: No space left on device");
  const Status summary = write_issue_summary(capped, 0, 1, 0);
  EXPECT_EQ(summary.exit_status(), 101);
  EXPECT_EQ(summary.message(), "failed printing to stderr: No space left on device");
  // The summary line reaches the file even though the notice about the cap could not be printed.
  EXPECT_THAT(read_file(path), ::testing::HasSubstr("\"type\":\"summary\""));
}

TEST(ErrorLog, OddTextNeverThrows) {
  TempDir dir;
  const auto path = dir.path() / "e.jsonl";
  ErrorLog log = open_error_log(path.string(), 10).value();
  // The length of 17 counts bytes. FF can never start a character and C3 is cut off by the space,
  // so each becomes one replacement character, while the complete C3 B6 pair stays as it is.
  std::vector<Issue> issues = {issue("bad_san", 0, std::string("\xFF\xC3 \"q\" \\ \x01 K\xC3\xB6nig", 17))};
  EXPECT_NO_THROW(log_issues(log, issues));
  // The JSON library's dump throws on invalid UTF-8 by default, so the log has to ask for
  // replacement. E2 opens a three-byte sequence that 28 cannot continue: E2 is replaced and 28
  // survives as an opening parenthesis.
  EXPECT_NO_THROW(write_capped_line(log, nlohmann::json{{"z", "\xE2\x28"}, {"a", 1}}));
  EXPECT_TRUE(write_issue_summary(log, 0, 1, 0).is_ok());
  const std::string text = read_file(path);
  EXPECT_NE(text.find("\"message\":\"\xEF\xBF\xBD\xEF\xBF\xBD \\\"q\\\" \\\\ \\u0001 K\xC3\xB6nig\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("{\"a\":1,\"z\":\"\xEF\xBF\xBD(\"}\n"), std::string::npos) << text;
}

TEST(ErrorLog, CappedLinesCountWithoutBreakdown) {
  TempDir dir;
  const auto path = dir.path() / "debug.jsonl";
  ErrorLog log = open_error_log(path.string(), 2).value();
  // Lines written this way share the counters and the limit with issues: four are counted, two are
  // written. They carry no issue class, so the breakdown stays empty.
  for (int i = 0; i < 4; ++i) write_capped_line(log, nlohmann::json{{"n", i}});
  EXPECT_EQ(log.issues, 4u);
  EXPECT_EQ(log.logged, 2u);
  EXPECT_TRUE(log.breakdown.empty());
  // Dropping the file closes it without a summary, so just the two lines are there to read.
  log.file.reset();
  EXPECT_EQ(read_file(path), "{\"n\":0}\n{\"n\":1}\n");
}

}  // namespace
}  // namespace tavrik
