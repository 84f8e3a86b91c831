#include "process_exit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

namespace fs = std::filesystem;

// The folder named for removal goes on every exit, failures included; a link standing in
// its place is left alone.
TEST(ProcessExitDeathTest, RemovesTheRegisteredFolder) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must see this test's folder
  test::TempDir dir;
  const std::string temp = dir.file("tavrik-1");
  fs::create_directories(temp + "/bmp");
  dir.write("tavrik-1/bmp/p.bmp", std::string("p"));
  EXPECT_EXIT(
      {
        remove_folder_at_exit(temp);
        fail(1, "CBV: file too small");
      },
      testing::ExitedWithCode(1), "CBV: file too small");
  EXPECT_FALSE(fs::exists(temp));

  fs::create_directories(temp);
  EXPECT_EXIT(
      {
        remove_folder_at_exit(temp);
        remove_folder_at_exit("");
        exit_process(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::exists(temp));

  const std::string target = dir.file("target");
  fs::create_directories(target);
  fs::remove(temp);
  fs::create_directory_symlink(target, temp);
  EXPECT_EXIT(
      {
        remove_folder_at_exit(temp);
        exit_process(101);
      },
      testing::ExitedWithCode(101), "");
  EXPECT_TRUE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(temp));
}

}  // namespace
}  // namespace tavrik
