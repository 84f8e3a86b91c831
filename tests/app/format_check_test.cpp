// scripts/format_check.sh on a small repository of its own: which committed changes it lets
// through and which it refuses.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace tavrik {
namespace {

const std::string kScript = std::string(TAVRIK_SOURCE_DIR) + "/scripts/format_check.sh";

// The exit status of a shell command run in `dir`, its output dropped.
int run_in(const test::TempDir& dir, const std::string& command) {
  const std::string line = "cd '" + dir.str() + "' && { " + command + "; } >/dev/null 2>&1";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FormatCheck : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v git-clang-format >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "git-clang-format is not installed";
    }
    ASSERT_EQ(
        run_in(dir_, "git init -q . && cp '" + std::string(TAVRIK_SOURCE_DIR) +
                         "/.clang-format' . && printf 'int  old( ){return 0;}\\n' >a.cpp && " +
                         commit("base")),
        0);
  }

  static std::string commit(const std::string& message) {
    return "git add -A && git -c user.name=t -c user.email=t@t commit -qm " + message;
  }
  // The check's output is kept inside .git, out of the commits.
  int check(const std::string& base) {
    return run_in(dir_, "'" + kScript + "' . " + base + " >.git/check.log 2>&1");
  }
  int log_has(const std::string& pattern) {
    return run_in(dir_, "grep -q '" + pattern + "' .git/check.log");
  }

  test::TempDir dir_{"format_check"};
};

TEST_F(FormatCheck, FormattedNewLinesPassAndOlderLinesKeepTheirForm) {
  ASSERT_EQ(run_in(dir_, "printf 'int added(int x) { return x; }\\n' >>a.cpp && " + commit("good")),
            0);
  EXPECT_EQ(check("HEAD~1"), 0);
}

TEST_F(FormatCheck, AnUnformattedChangedLineFailsWithTheDiff) {
  ASSERT_EQ(
      run_in(dir_, "printf 'int  added( int x ){return x;}\\n' >>a.cpp && " + commit("bad") +
                       " && printf 'int later() { return 1; }\\n' >>a.cpp && " + commit("later")),
      0);
  EXPECT_EQ(check("HEAD~2"), 1);
  EXPECT_EQ(log_has("^+int added(int x) { return x; }"), 0);
  EXPECT_EQ(check("HEAD~1"), 0);  // the bad line is older than this base
}

TEST_F(FormatCheck, ABaseOutsideTheHistorySkipsTheCheck) {
  ASSERT_EQ(run_in(dir_, "printf 'int  added( ){return 1;}\\n' >>a.cpp && " + commit("bad")), 0);
  EXPECT_EQ(check("0123456789abcdef0123456789abcdef01234567"), 0);
  EXPECT_EQ(log_has("Format check skipped"), 0);
}

}  // namespace
}  // namespace tavrik
