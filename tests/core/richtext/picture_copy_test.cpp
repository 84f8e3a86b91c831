/*
 * Checks how a numbered picture is copied from a source folder into the asset folder and linked
 * from the text. The copy gets the picture's number and an extension chosen from its first bytes,
 * and the returned name is joined to the link prefix when the object is rendered. Most failures
 * give no name and so no image. The later tests put pipes, symbolic links and plain files where a
 * picture or folder is expected, because both folders may hold such things.
 */
#include "richtext/picture_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "richtext/render_object.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace tavrik::richtext {
namespace {

using test::TempDir;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

class PictureCopy : public testing::Test {
 protected:
  // Only the source folder is made here. The asset folder is left to copy_picture, and tests that
  // need something else in its place can put it there first.
  PictureCopy() {
    fs::create_directories(source_dir());
    assets_.picture_dir = source_dir();
    assets_.asset_dir = folder_.file("out/assets/db");
    assets_.link_prefix = "../../assets/db/";
  }
  std::string source_dir() const { return folder_.file("src"); }
  // Dereferences the asset folder, so it may be used only while that is set.
  std::string target(std::string_view name) const { return *assets_.asset_dir + "/pictures/" + std::string(name); }

  TempDir folder_{"richtext"};
  AssetContext assets_;
};

// JPEG and PNG are told by their signatures. Whatever else the file holds keeps the extension bmp,
// including a signature that is cut short and an empty file, which is copied as well.
TEST_F(PictureCopy, TypeFromTheFirstBytes) {
  const Bytes jpg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2};
  const Bytes png = {0x89, 0x50, 0x4E, 0x47, 0x0D};
  const Bytes bmp = {'B', 'M', 0, 0};
  // One byte short of the four that mark a PNG here.
  const Bytes short_png = {0x89, 0x50, 0x4E};
  folder_.write("src/7.bmp", jpg);
  folder_.write("src/8.bmp", png);
  folder_.write("src/9.bmp", bmp);
  folder_.write("src/10.bmp", short_png);
  folder_.write("src/11.bmp", Bytes{});
  EXPECT_EQ(copy_picture(assets_, 7), "7.jpg");
  EXPECT_EQ(copy_picture(assets_, 8), "8.png");
  EXPECT_EQ(copy_picture(assets_, 9), "9.bmp");
  EXPECT_EQ(copy_picture(assets_, 10), "10.bmp");
  EXPECT_EQ(copy_picture(assets_, 11), "11.bmp");
  EXPECT_EQ(test::read_bytes(target("7.jpg")), jpg);
  EXPECT_EQ(test::read_bytes(target("8.png")), png);
  EXPECT_EQ(test::read_bytes(target("11.bmp")), Bytes{});
}

TEST_F(PictureCopy, RenderedAsAnImageLink) {
  // These two bytes are enough for the type to be JPEG.
  folder_.write("src/7.bmp", Bytes{0xFF, 0xD8});
  const RenderedObject r = render_object(RichObject{RichObject::Picture{7}}, {}, assets_);
  const auto& inlines = std::get<InlineList>(r);
  ASSERT_EQ(inlines.size(), 1u);
  EXPECT_EQ(std::get<TextInline::Image>(inlines[0].value).url, "../../assets/db/pictures/7.jpg");
}

TEST_F(PictureCopy, AnExistingFileIsKeptAndLinked) {
  folder_.write("src/7.bmp", Bytes{0xFF, 0xD8, 1});
  ASSERT_EQ(copy_picture(assets_, 7), "7.jpg");
  // The source changes after the first copy, so the check below can tell a kept file from one
  // copied again.
  folder_.write("src/7.bmp", Bytes{0xFF, 0xD8, 2});
  // A second text with the same picture links the file the first one copied.
  EXPECT_EQ(copy_picture(assets_, 7), "7.jpg");
  EXPECT_EQ(test::read_bytes(target("7.jpg")), (Bytes{0xFF, 0xD8, 1}));
}

TEST_F(PictureCopy, NothingWithoutAssetFolderOrSource) {
  folder_.write("src/7.bmp", Bytes{1});
  AssetContext no_assets = assets_;
  no_assets.asset_dir.reset();
  EXPECT_FALSE(copy_picture(no_assets, 7));
  EXPECT_FALSE(copy_picture(assets_, 8));
  // A picture that cannot be copied renders as an empty list of inlines, so the text gets no
  // broken link.
  EXPECT_TRUE(std::get<InlineList>(render_object(RichObject{RichObject::Picture{8}}, {}, assets_)).empty());
  fs::create_directories(source_dir() + "/9.bmp");  // a folder is not a picture
  EXPECT_FALSE(copy_picture(assets_, 9));
  EXPECT_FALSE(fs::exists(target("9.bmp")));
}

// Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
// open would hang the test instead of failing it.
TEST_F(PictureCopy, FifoSourceDoesNotBlock) {
  ASSERT_EQ(mkfifo((source_dir() + "/5.bmp").c_str(), 0600), 0);
  EXPECT_FALSE(copy_picture(assets_, 5));
}

// A link planted in the asset folder is never written through.
TEST_F(PictureCopy, PlantedTargetLinkIsNotFollowed) {
  folder_.write("src/7.bmp", Bytes{0xFF, 0xD8, 1});
  const std::string outside = folder_.write("outside.txt", Bytes{'k', 'e', 'e', 'p'});
  fs::create_directories(*assets_.asset_dir + "/pictures");
  fs::create_symlink(outside, target("7.jpg"));
  // A link in the target's place counts as an existing file: its name is returned and nothing is
  // written.
  EXPECT_EQ(copy_picture(assets_, 7), "7.jpg");
  EXPECT_EQ(test::read_bytes(outside), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_TRUE(fs::is_symlink(target("7.jpg")));
  // A dangling link is not created through either.
  fs::create_symlink(folder_.file("made-by-link.jpg"), target("8.jpg"));
  folder_.write("src/8.bmp", Bytes{0xFF, 0xD8});
  // The result is left unchecked; what matters is that no file appears where the link points.
  copy_picture(assets_, 8);
  EXPECT_FALSE(fs::exists(folder_.file("made-by-link.jpg")));
}

// A link one level higher would send the copies to another folder, so here the copy is refused and
// no name is returned.
TEST_F(PictureCopy, PlantedPicturesFolderLinkIsNotFollowed) {
  folder_.write("src/7.bmp", Bytes{0xFF, 0xD8, 1});
  fs::create_directories(folder_.file("elsewhere"));
  fs::create_directories(*assets_.asset_dir);
  fs::create_directory_symlink(folder_.file("elsewhere"), *assets_.asset_dir + "/pictures");
  EXPECT_FALSE(copy_picture(assets_, 7));
  EXPECT_TRUE(fs::is_empty(folder_.file("elsewhere")));
}

TEST_F(PictureCopy, FolderThatCannotBeMadeGivesNothing) {
  folder_.write("src/7.bmp", Bytes{0xFF, 0xD8, 1});
  folder_.write("out/assets/db", Bytes{1});  // a file where the asset folder should be
  EXPECT_FALSE(copy_picture(assets_, 7));
  // The blocking file has to go before a real asset folder can take its place with the next
  // obstacle inside it.
  fs::remove(*assets_.asset_dir);
  folder_.write("out/assets/db/pictures", Bytes{1});  // a file where the pictures folder should be
  EXPECT_FALSE(copy_picture(assets_, 7));
}

}  // namespace
}  // namespace tavrik::richtext
