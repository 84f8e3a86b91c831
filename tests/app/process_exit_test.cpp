#include "process_exit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

namespace fs = std::filesystem;

// The folder named for a signal exit goes with it, while the name lives; an ordinary exit
// leaves it (the import removes it on its own way out), and so does a signal exit once the
// name is gone; a link standing in its place is left alone.
TEST(ProcessExitDeathTest, ASignalExitRemovesTheNamedFolder) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must see this test's folder
  test::TempDir dir;
  const std::string temp = dir.file("tavrik-1");
  fs::create_directories(temp + "/bmp");
  dir.write("tavrik-1/bmp/p.bmp", std::string("p"));
  EXPECT_EXIT(
      {
        const FolderRemovedOnSignalExit named(temp);
        exit_process(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::exists(temp + "/bmp/p.bmp"));
  EXPECT_EXIT(
      {
        { const FolderRemovedOnSignalExit named(temp); }
        exit_process_from_signal(130, "Import interrupted by SIGINT");
      },
      testing::ExitedWithCode(130), "^Import interrupted by SIGINT\n$");
  EXPECT_TRUE(fs::exists(temp));
  EXPECT_EXIT(
      {
        const FolderRemovedOnSignalExit named(temp);
        exit_process_from_signal(143, "Import interrupted by SIGTERM");
      },
      testing::ExitedWithCode(143), "^Import interrupted by SIGTERM\n$");
  EXPECT_FALSE(fs::exists(temp));

  const std::string target = dir.file("target");
  fs::create_directories(target);
  fs::create_directory_symlink(target, temp);
  EXPECT_EXIT(
      {
        const FolderRemovedOnSignalExit named(temp);
        exit_process_from_signal(130, "Import interrupted by SIGINT");
      },
      testing::ExitedWithCode(130), "");
  EXPECT_TRUE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(temp));
}

}  // namespace
}  // namespace tavrik
