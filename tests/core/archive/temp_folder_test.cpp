/*
 * Checks how the temporary folder is named, prepared and removed, with real folders and symbolic
 * links inside a scratch directory. Preparation must end with an empty private folder whatever
 * stood at the path, and removal must take a real folder with its contents. In both, the target of
 * a link has to survive.
 */
#include "archive/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/files.h"
#include "support/temp_dir.h"

namespace tavrik::archive {
namespace {

namespace fs = std::filesystem;

TEST(TempFolder, NamedAfterTheProcessUnderTmpdir) {
  const char* old = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer getenv returned; from here on old just tells
  // whether the variable was set.
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", "/some/where", 1);
  EXPECT_EQ(temp_folder_path(), "/some/where/tavrik-" + std::to_string(::getpid()));
  ::setenv("TMPDIR", "", 1);
  // An empty TMPDIR counts as unset and gives /tmp, not a path starting at the root.
  EXPECT_EQ(temp_folder_path(), "/tmp/tavrik-" + std::to_string(::getpid()));
  if (old) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
}

TEST(TempFolder, APlantedLinkIsReplacedByAPrivateFolder) {
  test::TempDir dir;
  const std::string elsewhere = dir.file("elsewhere");
  fs::create_directory(elsewhere);
  dir.write("elsewhere/keep", std::string("k"));
  const std::string temp = dir.file("tavrik-1");
  fs::create_directory_symlink(elsewhere, temp);
  ASSERT_TRUE(prepare_temp_folder(temp));
  struct stat st;
  // lstat looks at the path itself; stat would follow a link left in place and report the folder
  // behind it as a directory.
  ASSERT_EQ(::lstat(temp.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_TRUE(fs::exists(elsewhere + "/keep"));  // the link's target is untouched
  // An old folder of ours is emptied.
  dir.write("tavrik-1/old", std::string("o"));
  ASSERT_TRUE(prepare_temp_folder(temp));
  EXPECT_TRUE(fs::is_empty(temp));
}

TEST(TempFolder, ACreationThatFailsIsReported) {
  test::TempDir dir;
  dir.write("file", std::string("x"));
  const Status s = prepare_temp_folder(dir.file("file/tavrik-1"));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.message(), "Cannot create directory " + dir.file("file/tavrik-1") + ": Not a directory");
  EXPECT_EQ(s.exit_status(), 1);
}

TEST(TempFolder, RemovalLeavesLinksAndTheirTargetsAlone) {
  test::TempDir dir;
  const std::string target = dir.file("target");
  fs::create_directory(target);
  dir.write("target/keep", std::string("k"));
  fs::create_directory_symlink(target, dir.file("link"));
  // Given a link as the folder itself, removal does nothing: both the link and its target stay.
  remove_temp_folder(dir.file("link"));
  EXPECT_TRUE(fs::exists(target + "/keep"));
  EXPECT_TRUE(fs::is_symlink(dir.file("link")));
  remove_temp_folder(target);
  EXPECT_FALSE(fs::exists(target));
}

// More entries than one read of the folder returns, a subfolder, and links inside: all go,
// and nothing a link points to.
TEST(TempFolder, RemovalTakesEverythingInsideButNotWhatLinksPointTo) {
  test::TempDir dir;
  const std::string target = dir.file("target");
  fs::create_directory(target);
  dir.write("target/keep", std::string("k"));
  const std::string temp = dir.file("tavrik-1");
  fs::create_directories(temp + "/bmp/deeper");
  // If removal lost its place between two reads, some of these files would stay and their folder,
  // not being empty, could not be removed.
  for (int i = 0; i < 300; ++i)
    dir.write("tavrik-1/bmp/picture-with-a-long-name-" + std::to_string(i) + ".bmp",
              std::string("p"));
  dir.write("tavrik-1/bmp/deeper/cbg", std::string("g"));
  fs::create_directory_symlink(target, temp + "/bmp/folder-link");
  fs::create_symlink(target + "/keep", temp + "/file-link");
  remove_temp_folder(temp);
  // symlink_status does not follow links, so even a dangling link left at the path would count as
  // existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
  EXPECT_TRUE(fs::exists(target + "/keep"));
}

}  // namespace
}  // namespace tavrik::archive
