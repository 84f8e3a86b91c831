// The built binary: exit statuses and which stream each outcome writes to.
#include <gtest/gtest.h>

#include <thread>

#include "support/run_binary.h"
#include "machine_queries.h"
#include "support/case_name.h"

namespace tavrik {
namespace {

using test::run_tavrik;
using test::StdoutMode;

// One row of the table below. The test passes args to the binary, then compares the exit status
// and both streams with the other fields, so a new case needs only a new row.
struct Outcome {
  // Also fed to the name generator of the suite. GoogleTest requires distinct names within a
  // suite, so two rows must not yield the same one.
  const char* what;  // what the case shows, its name
  std::vector<std::string> args;
  int status;
  // An empty string demands silence only while out_exact is true. With false it would match
  // whatever was printed, because searching for an empty string succeeds at position 0.
  std::string out;        // exact standard output, or a part of it when out_exact is false
  bool out_exact;
  std::string err_part;   // a part of standard error; empty: standard error must be empty
};

class BinaryOutcome : public testing::TestWithParam<Outcome> {};

// The checks are EXPECT, not ASSERT, so a wrong status does not hide what went wrong on the
// streams. For {"--limit", "abc"} the status must be 2, standard output exactly empty, and
// standard error must contain "error: invalid value 'abc'".
TEST_P(BinaryOutcome, StatusAndStreams) {
  const Outcome& o = GetParam();
  const auto r = run_tavrik(o.args);
  // Standard error is added to the failure message, since it usually tells why the status differs.
  EXPECT_EQ(r.status, o.status) << r.err;
  if (o.out_exact) {
    EXPECT_EQ(r.out, o.out);
  } else {
    EXPECT_NE(r.out.find(o.out), std::string::npos) << r.out;
  }
  if (o.err_part.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    // Only a part is required, so further text around it, such as usage help, does not fail the
    // case.
    EXPECT_NE(r.err.find(o.err_part), std::string::npos) << r.err;
  }
}

// Rows that expect a failure pair an empty out with out_exact true, which proves that errors leave
// standard output untouched. Help rows match a fragment, so the rest of the help can change
// without breaking them.
INSTANTIATE_TEST_SUITE_P(
    Cases, BinaryOutcome,
    testing::Values(
        Outcome{"long help on stdout",
                {"--help"},
                0,
                "Usage: tavrik [OPTIONS] [INPUT] [COMMAND]",
                false,
                ""},
        Outcome{"short help on stdout", {"-h"}, 0, "Commands:", false, ""},
        Outcome{"help subcommand on stdout", {"help"}, 0, "Options:", false, ""},
        Outcome{
            "help of a subcommand", {"help", "count"}, 0, "Usage: tavrik count <FILE>", false, ""},
        Outcome{"short version exact", {"-V"}, 0, "tavrik 0.1.0\n", true, ""},
        Outcome{"long version exact", {"--version"}, 0, "tavrik 0.1.0\n", true, ""},
        Outcome{"unknown option is status 2",
                {"--nope"},
                2,
                "",
                true,
                "error: unexpected argument '--nope' found"},
        Outcome{"unreadable number is status 2",
                {"--limit", "abc"},
                2,
                "",
                true,
                "error: invalid value 'abc'"},
        Outcome{"batch size below its minimum is status 2",
                {"--batch-size", "0"},
                2,
                "",
                true,
                "error: invalid value '0' for '--batch-size <BATCH_SIZE>'"},
        Outcome{"converge below its minimum is status 2",
                {"make-book", "--input", "a", "--output", "b", "--converge", "0"},
                2,
                "",
                true,
                "error: invalid value '0' for '--converge <CONVERGE>'"},
        Outcome{
            "reserved tag prefix is status 2",
            {"--tag", "text:x"},
            2,
            "",
            true,
            "error: invalid value 'text:x' for '--tag <TAGS>': values beginning with 'text:' are "
            "reserved for guiding texts\n"},
        Outcome{"missing subcommand argument shows its usage",
                {"count"},
                2,
                "",
                true,
                "Usage: tavrik count <FILE>"},
        Outcome{
            "extra subcommand argument is status 2", {"cpu-topology", "x"}, 2, "", true, "error:"},
        Outcome{"cpu features answer", {"cpu-features"}, 0, "{\"dotprod\":true}\n", true, ""},
        Outcome{"gpu features answer", {"gpu-features"}, 0, "{}\n", true, ""},
        Outcome{"count of a missing file is status 1",
                {"count", "/nonexistent/games.pgn"},
                1,
                "",
                true,
                "Cannot open /nonexistent/games.pgn: No such file or directory\n"},
        // Inputs that cannot be opened: one line, status 1, nothing on stdout.
        Outcome{"export of a missing database is status 1",
                {"export", "db", "-o", "x.pgn"},
                1,
                "",
                true,
                "Cannot open db: "},
        Outcome{"make book of a missing input is status 1",
                {"make-book", "--input", "a", "--output", "b"},
                1,
                "",
                true,
                "Error reading a: No such file or directory\n"},
        // No subcommand and no input: the import reads standard input (empty here).
        Outcome{"import of empty stdin", {}, 0, "", true, "Games:      0\n"}),
    [](const testing::TestParamInfo<Outcome>& i) { return test::case_name(i.param.what); });

TEST(Binary, CpuTopologyAnswersLogicalAndPhysical) {
  const auto r = run_tavrik({"cpu-topology"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // CPU counts differ between machines, so the expected text is built at run time. With 16 logical
  // and 8 physical CPUs it is {"logical":16,"physical":8} and a newline. The test therefore checks
  // the format and that the binary agrees with the query functions called here.
  const std::string expected = "{\"logical\":" + std::to_string(logical_cpu_count()) +
                               ",\"physical\":" + std::to_string(physical_cpu_count()) + "}\n";
  EXPECT_EQ(r.out, expected);
}

// By default SIGPIPE would kill a process that writes to a pipe without a reader. An exit status
// of 101 together with the message shows that the binary met the write error itself and reported
// it.
TEST(Binary, AnswerIntoClosedPipeIsAnInternalFailure) {
  for (const char* sub : {"cpu-features", "gpu-features", "cpu-topology"}) {
    const auto r = run_tavrik({sub}, StdoutMode::kClosedPipe);
    EXPECT_EQ(r.status, 101) << sub;
    EXPECT_EQ(r.err, "failed printing to stdout: Broken pipe\n") << sub;
  }
  // Help is requested by an option rather than a subcommand, yet it must fail in the same way.
  const auto help = run_tavrik({"--help"}, StdoutMode::kClosedPipe);
  EXPECT_EQ(help.status, 101);
  EXPECT_EQ(help.err, "failed printing to stdout: Broken pipe\n");
}

// Unlike the broken pipe above, a descriptor 1 that is closed from the start must not count as an
// error: the answer is lost, but the status stays 0 and standard error stays empty.
TEST(Binary, ClosedStandardOutputIsReopenedOnDevNull) {
  const auto r = run_tavrik({"cpu-features"}, StdoutMode::kClosedDescriptor);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace tavrik
