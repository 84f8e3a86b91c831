/*
 * Copies the .html folder beside a database index into an asset folder and checks which files
 * arrive. The fixture sets up an index and a small companion in a temporary folder, and the cases
 * add files or links before calling copy_html_companion. That call returns the companion's name,
 * or nothing if there is none; find_html_companion takes the result and names the folder that was
 * missed. assets() is only a path, so a case that needs the folder beforehand creates it.
 */
#include "chessbase/texts/html_companion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/files.h"
#include "support/temp_dir.h"

namespace tavrik::texts {
namespace {

namespace fs = std::filesystem;

class HtmlCompanion : public testing::Test {
 protected:
  HtmlCompanion() {
    index_ = dir_.write("Base.cbh", std::string("idx"));
    fs::create_directories(dir_.file("Base.html/img"));
    dir_.write("Base.html/style.css", std::string("css"));
    dir_.write("Base.html/img/a.png", std::string("png"));
  }
  std::string assets() const { return dir_.file("out/assets"); }
  // Lists the top level only, so a copied subfolder would show up by name. Directory order is
  // unspecified, hence the sort.
  std::vector<std::string> copied() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(assets())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir dir_;
  std::string index_;
};

TEST_F(HtmlCompanion, CopiesTheRegularFilesOnly) {
  ::chmod(dir_.file("Base.html/style.css").c_str(), 0640);
  dir_.write("Base.html/old.css", std::string("new"));
  fs::create_directories(assets());
  // Longer than "new", so an overwrite that did not shorten the file would leave a tail.
  dir_.write("out/assets/old.css", std::string("previous content, longer"));
  const auto name = copy_html_companion(index_, assets());
  EXPECT_EQ(name, "Base.html");
  EXPECT_EQ(copied(), (std::vector<std::string>{"old.css", "style.css"}));
  EXPECT_EQ(test::read_file(assets() + "/style.css"), "css");
  EXPECT_EQ(test::read_file(assets() + "/old.css"), "new");
  struct stat st;
  ASSERT_EQ(::stat((assets() + "/style.css").c_str(), &st), 0);
  // The source's mode carries over; the mask removes the file type bits.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_FALSE(find_html_companion(index_, name));
}

TEST_F(HtmlCompanion, WithoutAssetFolderOnlyNames) {
  EXPECT_EQ(copy_html_companion(index_, std::nullopt), "Base.html");
  EXPECT_FALSE(fs::exists(assets()));
}

TEST_F(HtmlCompanion, MissingCompanion) {
  test::TempDir other;
  const std::string index = other.write("Games.2cbh", std::string());
  EXPECT_FALSE(copy_html_companion(index, other.file("assets")));
  EXPECT_FALSE(fs::exists(other.file("assets")));
  // The index name with its extension replaced by .html.
  EXPECT_EQ(find_html_companion(index, std::nullopt), "Games.html");
}

TEST_F(HtmlCompanion, LinksAreCopiedOnlyWhenTheyStayInside) {
  const std::string secret = dir_.write("secret.txt", std::string("private"));
  fs::create_symlink(secret, dir_.file("Base.html/x.css"));            // leads outside
  // A relative target starts from the link's own folder, so this reaches into img, which is itself
  // not copied.
  fs::create_symlink("img/a.png", dir_.file("Base.html/inside.png"));  // stays inside
  fs::create_symlink("../Base.html/style.css",
                     dir_.file("Base.html/round.css"));  // out and back in
  ASSERT_TRUE(copy_html_companion(index_, assets()));
  EXPECT_EQ(copied(), (std::vector<std::string>{"inside.png", "round.css", "style.css"}));
  EXPECT_EQ(test::read_file(assets() + "/inside.png"), "png");
  // symlink_status does not follow links, so this tells a real file from a copied link.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(assets() + "/inside.png")));
}

TEST_F(HtmlCompanion, ALinkAtADestinationIsPassedOver) {
  const std::string victim = dir_.write("victim", std::string("keep"));
  fs::create_directories(assets());
  // Writing through this link would change the victim; the file is skipped and the call still
  // succeeds.
  fs::create_symlink(victim, assets() + "/style.css");
  ASSERT_TRUE(copy_html_companion(index_, assets()));
  EXPECT_EQ(test::read_file(victim), "keep");
  EXPECT_TRUE(fs::is_symlink(assets() + "/style.css"));
}

TEST_F(HtmlCompanion, AnAssetFolderThatIsTheCompanionKeepsItsFiles) {
  // Source and destination are the same file here, so truncating the destination before reading
  // would empty it.
  ASSERT_TRUE(copy_html_companion(index_, dir_.file("Base.html")));
  EXPECT_EQ(test::read_file(dir_.file("Base.html/style.css")), "css");
}

}  // namespace
}  // namespace tavrik::texts
