// The program's prints: a write that fails comes back as the printing failure, naming the
// stream and the system's reason, instead of ending the process.
#include "output/line_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/full_stream.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

struct Print {
  const char* name;
  std::FILE* stream;
  std::function<Status()> print;
};

TEST(LineOutput, AFailedWriteIsThePrintingFailure) {
  if (!test::FullStream::available()) GTEST_SKIP() << "no /dev/full";
  const std::vector<Print> prints = {
      {"stdout line", stdout, [] { return print_stdout_line("a"); }},
      {"stdout text", stdout, [] { return print_stdout_text("a\n"); }},
      {"stderr line", stderr, [] { return print_stderr_line("a"); }},
      {"stderr text", stderr, [] { return print_stderr_text("a\n"); }},
  };
  for (const Print& p : prints) {
    Status failed;
    {
      const test::FullStream full(p.stream);
      failed = p.print();
    }
    EXPECT_EQ(failed.exit_status(), 101) << p.name;
    EXPECT_EQ(failed.message(), std::string("failed printing to ") +
                                    (p.stream == stdout ? "stdout" : "stderr") +
                                    ": No space left on device")
        << p.name;
    // The stream is usable again once it can be written.
    EXPECT_TRUE(p.print().is_ok()) << p.name;
  }
}

TEST(LineOutput, ATriedWriteOnlySaysWhetherItWent) {
  if (!test::FullStream::available()) GTEST_SKIP() << "no /dev/full";
  {
    const test::FullStream full(stderr);
    EXPECT_FALSE(try_print_stderr_text("progress\n"));
    EXPECT_TRUE(try_print_stderr_text(""));
  }
  EXPECT_TRUE(try_print_stderr_text(""));
}

// The whole program with standard error on a full device: a line it must print is a
// failure, status 101, wherever it is printed; the host's JSON lines are not, and a
// message the command layer ends the run with cannot fail in its turn.
struct FullStderr {
  const char* what;
  std::vector<std::string> args;  // "{in}" stands for a PGN file, "{dir}" for a folder
  int status;
};

void PrintTo(const FullStderr& c, std::ostream* os) { *os << c.what; }

class ProgramWithFullStderr : public testing::TestWithParam<FullStderr> {};

TEST_P(ProgramWithFullStderr, EndsWithTheStatusOfItsFirstFailedLine) {
  if (!test::FullStream::available()) GTEST_SKIP() << "no /dev/full";
  const test::TempDir dir;
  const std::string pgn =
      dir.write("in.pgn", "[Event \"x\"]\n\n1. e4 e5 *\n\n[Event \"y\"]\n\n1. e4 Ke7 2. Kxx *\n\n");
  std::string command = "exec '" + test::tavrik_binary() + "'";
  for (std::string arg : GetParam().args) {
    if (arg == "{in}") arg = pgn;
    if (arg.starts_with("{dir}")) arg = dir.str() + arg.substr(5);
    command += " '" + arg + "'";
  }
  command += " 2>/dev/full";
  test::RunOptions options;
  options.stdout_mode = test::StdoutMode::kDiscard;
  const test::RunResult r = test::run_program({"sh", "-c", command}, options);
  EXPECT_EQ(r.status, GetParam().status) << command;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgramWithFullStderr,
    testing::Values(
        FullStderr{"human summary of an import", {"{in}"}, 101},
        FullStderr{"JSON lines of an import", {"{in}", "--progress"}, 0},
        FullStderr{"capped error log notice",
                   {"{in}", "--progress", "--error-log", "{dir}/e.jsonl", "--error-log-limit", "0"},
                   101},
        FullStderr{"refused input format", {"{dir}/in.xyz"}, 1},
        FullStderr{"command line error", {"--no-such-option"}, 101},
        FullStderr{"make-book statistics",
                   {"make-book", "--input", "{in}", "--output", "{dir}/b.bin", "--stats"},
                   101},
        FullStderr{
            "make-book summary", {"make-book", "--input", "{in}", "--output", "{dir}/b.bin"}, 101},
        FullStderr{"make-book missing input",
                   {"make-book", "--input", "{dir}/none.pgn", "--output", "{dir}/b.bin"},
                   101}),
    [](const testing::TestParamInfo<FullStderr>& info) {
      return test::case_name(info.param.what);
    });

}  // namespace
}  // namespace tavrik
