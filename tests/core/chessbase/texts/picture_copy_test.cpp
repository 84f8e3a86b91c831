#include "chessbase/texts/picture_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "richtext/render_object.h"
#include "support/files.h"
#include "support/run_binary.h"
#include "support/sanitizer_build.h"
#include "support/temp_dir.h"

namespace tavrik::texts {
namespace {

using test::TempDir;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

class PictureCopy : public testing::Test {
 protected:
  PictureCopy() {
    fs::create_directories(source_dir());
    assets_.picture_dir = source_dir();
    assets_.asset_dir = folder_.file("out/assets/db");
    assets_.link_prefix = "../../assets/db/";
  }
  std::string source_dir() const { return folder_.file("src"); }
  std::string target(std::string_view name) const {
    return *assets_.asset_dir + "/pictures/" + std::string(name);
  }

  TempDir folder_{"pictures"};
  AssetContext assets_;
};

TEST_F(PictureCopy, TypeFromTheFirstBytes) {
  const Bytes jpg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2};
  const Bytes png = {0x89, 0x50, 0x4E, 0x47, 0x0D};
  const Bytes bmp = {'B', 'M', 0, 0};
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
  folder_.write("src/7.bmp", Bytes{0xFF, 0xD8});
  const richtext::RenderedObject r =
      richtext::render_object(richtext::RichObject{richtext::RichObject::Picture{7}}, {}, assets_);
  const auto& inlines = std::get<richtext::InlineList>(r);
  ASSERT_EQ(inlines.size(), 1u);
  EXPECT_EQ(std::get<richtext::TextInline::Image>(inlines[0].value).url,
            "../../assets/db/pictures/7.jpg");
}

TEST_F(PictureCopy, AnExistingFileIsKeptAndLinked) {
  folder_.write("src/7.bmp", Bytes{0xFF, 0xD8, 1});
  ASSERT_EQ(copy_picture(assets_, 7), "7.jpg");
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
  EXPECT_TRUE(std::get<richtext::InlineList>(
                  richtext::render_object(richtext::RichObject{richtext::RichObject::Picture{8}},
                                          {}, assets_))
                  .empty());
  fs::create_directories(source_dir() + "/9.bmp");  // a folder is not a picture
  EXPECT_FALSE(copy_picture(assets_, 9));
  EXPECT_FALSE(fs::exists(target("9.bmp")));
}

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
  EXPECT_EQ(copy_picture(assets_, 7), "7.jpg");
  EXPECT_EQ(test::read_bytes(outside), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_TRUE(fs::is_symlink(target("7.jpg")));
  // A dangling link is not created through either.
  fs::create_symlink(folder_.file("made-by-link.jpg"), target("8.jpg"));
  folder_.write("src/8.bmp", Bytes{0xFF, 0xD8});
  copy_picture(assets_, 8);
  EXPECT_FALSE(fs::exists(folder_.file("made-by-link.jpg")));
}

TEST_F(PictureCopy, PlantedPicturesFolderLinkIsNotFollowed) {
  folder_.write("src/7.bmp", Bytes{0xFF, 0xD8, 1});
  fs::create_directories(folder_.file("elsewhere"));
  fs::create_directories(*assets_.asset_dir);
  fs::create_directory_symlink(folder_.file("elsewhere"), *assets_.asset_dir + "/pictures");
  EXPECT_FALSE(copy_picture(assets_, 7));
  EXPECT_TRUE(fs::is_empty(folder_.file("elsewhere")));
}

TEST_F(PictureCopy, FolderThatCannotBeMadeGivesNothing) {
  std::vector<std::string> told;
  assets_.on_folder_error = [&told](const std::string& folder, int error) {
    told.push_back(folder + ": " + std::strerror(error));
  };
  folder_.write("src/7.bmp", Bytes{0xFF, 0xD8, 1});
  folder_.write("out/assets/db", Bytes{1});  // a file where the asset folder should be
  EXPECT_FALSE(copy_picture(assets_, 7));
  fs::remove(*assets_.asset_dir);
  folder_.write("out/assets/db/pictures", Bytes{1});  // a file where the pictures folder should be
  EXPECT_FALSE(copy_picture(assets_, 7));
  EXPECT_EQ(told, (std::vector<std::string>{*assets_.asset_dir + ": Not a directory",
                                            *assets_.asset_dir + "/pictures: Not a directory"}));
  // A missing source is no folder failure.
  EXPECT_FALSE(copy_picture(assets_, 8));
  EXPECT_EQ(told.size(), 2u);
}

// Runs `body` in a forked child whose address space may grow by `room` bytes at most, so
// that holding a picture whole fails there; the child's status is body's result.
int with_address_room(uint64_t room, const std::function<int()>& body) {
  test::Child child = test::Child::forked([&] {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    if (!(statm >> pages)) return 90;
    const uint64_t cap = pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) + room;
    const rlimit limit{static_cast<rlim_t>(cap), static_cast<rlim_t>(cap)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 91;
    return body();
  });
  const test::RunResult r = child.wait();
  return r.signal != 0 ? 128 + r.signal : r.status;
}

// `head`, then a hole up to `size` bytes: a picture far larger than the disk space it takes.
void write_sparse_picture(const std::string& path, const Bytes& head, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

constexpr off_t kLargePicture = off_t{64} << 20;
constexpr uint64_t kSmallRoom = uint64_t{16} << 20;

// A picture larger than the memory the copy may take is copied whole.
TEST_F(PictureCopy, ALargePictureIsCopiedInPiecesOfBoundedSize) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "ulimit -v leaves AddressSanitizer no room";
  write_sparse_picture(source_dir() + "/7.bmp", Bytes{0xFF, 0xD8, 0xFF}, kLargePicture);
  EXPECT_EQ(
      with_address_room(kSmallRoom, [&] { return copy_picture(assets_, 7) == "7.jpg" ? 0 : 1; }),
      0);
  EXPECT_EQ(fs::file_size(target("7.jpg")), static_cast<uintmax_t>(kLargePicture));
  std::ifstream copied(target("7.jpg"), std::ios::binary);
  char head[4] = {};
  copied.read(head, 4);
  EXPECT_EQ(Bytes(head, head + 4), (Bytes{0xFF, 0xD8, 0xFF, 0}));
}

// Once a text has copied a picture, the next text that shows it reads no more than its
// first bytes: here the source has since grown past what memory holds.
TEST_F(PictureCopy, APictureCopiedBeforeIsNotReadAgain) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "ulimit -v leaves AddressSanitizer no room";
  folder_.write("src/7.bmp", Bytes{0xFF, 0xD8, 1});
  ASSERT_EQ(copy_picture(assets_, 7), "7.jpg");
  write_sparse_picture(source_dir() + "/7.bmp", Bytes{0xFF, 0xD8, 2}, kLargePicture);
  EXPECT_EQ(
      with_address_room(kSmallRoom, [&] { return copy_picture(assets_, 7) == "7.jpg" ? 0 : 1; }),
      0);
  EXPECT_EQ(test::read_bytes(target("7.jpg")), (Bytes{0xFF, 0xD8, 1}));
}

// A copy that cannot be finished (here the file-size limit stops it) leaves no file.
TEST_F(PictureCopy, ACopyCutShortLeavesNoFile) {
  folder_.write("src/7.bmp", Bytes(256 * 1024, 0x42));
  test::RunOptions options;
  options.file_size_bytes = 64 * 1024;
  test::Child child = test::Child::forked(
      [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        return copy_picture(assets_, 7) ? 1 : 0;
      },
      options);
  EXPECT_EQ(child.wait().status, 0);
  EXPECT_FALSE(fs::exists(target("7.bmp")));
}

}  // namespace
}  // namespace tavrik::texts
