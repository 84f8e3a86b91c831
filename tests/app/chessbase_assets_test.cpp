// The outputs a ChessBase import puts beside its texts, end to end through the binary: the
// pictures and companion files in the asset folder, the error log kept out of every folder
// the import reads pictures from or writes texts and assets into, the manifest, and a run
// whose asset folder cannot be made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/chessbase/import_fixture.h"
#include "support/files.h"
#include "support/run_binary.h"
#include "support/sanitizer_build.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

namespace fs = std::filesystem;
using test::fixture_game;
using test::FixtureDatabase;
using test::html_text;
using test::rich_text;
using test::TempDir;
using testing::HasSubstr;
using testing::Not;

const std::vector<uint8_t> kJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 'J', 'F', 'I', 'F'};

// A game and two rich texts that both show picture 7.
FixtureDatabase picture_texts() {
  FixtureDatabase db;
  db.game(fixture_game("A", "B", "e2e4 e7e5", 1));
  db.text(rich_text("Notes", "Plain words", 7));
  db.text(rich_text("Again", "More words", 7));
  return db;
}

// in/Base.cbh with its picture folder (7.bmp) and companion folder (style.css), and the
// same database as in/Base.cbv, whose pictures and companion are members.
struct Inputs {
  TempDir dir;
  std::string loose;
  std::string archive;
  std::string picture;
  std::string style;
  Inputs() {
    const test::PartFiles parts = test::classic_parts(picture_texts());
    loose = test::write_loose_parts(dir.file("in"), "Base", parts);
    picture = dir.write("in/Base.bmp/7.bmp", kJpeg);
    style = dir.write("in/Base.html/style.css", std::string("p{}"));
    archive = dir.write(
        "cbv/Base.cbv",
        test::cbv_bytes("Base", parts,
                        {{"Base.bmp\\7.bmp", kJpeg}, {"Base.html\\style.css", {'p', '{', '}'}}}));
  }
  std::string out() const { return dir.file("out"); }
};

struct RefusedLog {
  const char* name;
  bool archive;                                   // the .cbv input, else the loose one
  std::function<std::string(const Inputs&)> log;  // may plant links on the way
  const char* what;
  std::function<std::string(const Inputs&)> folder;
};

void PrintTo(const RefusedLog& c, std::ostream* os) { *os << c.name; }

std::string pictures(const Inputs& in) { return in.dir.file("in/Base.bmp"); }
std::string companion(const Inputs& in) { return in.dir.file("in/Base.html"); }
std::string texts(const Inputs& in) { return in.out() + "/text"; }
std::string assets(const Inputs& in) { return in.out() + "/assets"; }

class ErrorLogOverImportFolders : public testing::TestWithParam<RefusedLog> {};

// Refused with status 2 before anything is written: no output folder, the input's files as
// they were.
TEST_P(ErrorLogOverImportFolders, IsRefusedBeforeAnythingIsWritten) {
  const RefusedLog& c = GetParam();
  const Inputs in;
  const std::string log = c.log(in);
  const test::RunResult r =
      test::run_tavrik({c.archive ? in.archive : in.loose, "-o", in.out(), "--error-log", log});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err, std::string("error: --error-log must not name a file in the ") + c.what + " " +
                       c.folder(in) + "\n");
  EXPECT_FALSE(fs::exists(in.out()));
  EXPECT_EQ(test::read_bytes(in.picture), kJpeg);
  EXPECT_EQ(test::read_file(in.style), "p{}");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ErrorLogOverImportFolders,
    testing::Values(RefusedLog{"InputPicture", false, [](const Inputs& in) { return in.picture; },
                               "picture folder", pictures},
                    RefusedLog{"NewFileAmongThePictures", false,
                               [](const Inputs& in) { return pictures(in) + "/new.log"; },
                               "picture folder", pictures},
                    RefusedLog{"PictureFolderItself", false, pictures, "picture folder", pictures},
                    RefusedLog{"CompanionFile", false, [](const Inputs& in) { return in.style; },
                               "companion folder", companion},
                    RefusedLog{"LinkToThePicture", false,
                               [](const Inputs& in) {
                                 const std::string link = in.dir.file("link.log");
                                 fs::create_symlink(in.picture, link);
                                 return link;
                               },
                               "picture folder", pictures},
                    RefusedLog{"HardLinkToThePicture", false,
                               [](const Inputs& in) {
                                 const std::string other = in.dir.file("other.log");
                                 fs::create_hard_link(in.picture, other);
                                 return other;
                               },
                               "picture folder", pictures},
                    RefusedLog{"LinkToTheCompanionsFolder", false,
                               [](const Inputs& in) {
                                 const std::string link = in.dir.file("styles");
                                 fs::create_directory_symlink(companion(in), link);
                                 return link + "/new.log";
                               },
                               "companion folder", companion},
                    RefusedLog{"LanguageFolderOfTheTexts", false,
                               [](const Inputs& in) { return texts(in) + "/en"; }, "text folder",
                               texts},
                    RefusedLog{"TextOfAnArchive", true,
                               [](const Inputs& in) { return texts(in) + "/en/notes.dj"; },
                               "text folder", texts},
                    RefusedLog{"CopiedPicture", false,
                               [](const Inputs& in) { return assets(in) + "/pictures/7.jpg"; },
                               "asset folder", assets},
                    RefusedLog{"AssetFolderOfAnArchive", true, assets, "asset folder", assets}),
    [](const testing::TestParamInfo<RefusedLog>& info) { return std::string(info.param.name); });

// Beside those folders and in the output folder itself the log is welcome.
TEST(ChessbaseAssets, AnErrorLogBesideTheFoldersIsWritten) {
  const Inputs in;
  for (const std::string& log :
       {in.dir.file("in/Base.bmp.log"), in.out() + "/texts.log", in.out() + "/assets.log"}) {
    SCOPED_TRACE(log);
    fs::remove_all(in.out());
    const test::RunResult r = test::run_tavrik({in.loose, "-o", in.out(), "--error-log", log});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(log));
    EXPECT_EQ(test::read_bytes(in.out() + "/assets/pictures/7.jpg"), kJpeg);
    EXPECT_EQ(test::read_file(in.out() + "/assets/style.css"), "p{}");
  }
}

// A picture far larger than the memory the import may take is copied in pieces, never held
// whole; a copy that cannot be finished yields no picture and the import goes on.
TEST(ChessbaseAssets, APictureLargerThanMemoryNeverEndsTheImport) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "ulimit -v leaves AddressSanitizer no room";
  const Inputs in;
  constexpr off_t kSize = off_t{4} << 30;
  ASSERT_EQ(::truncate(in.picture.c_str(), kSize), 0);  // the JPEG head, then a hole
  test::RunOptions options;
  options.address_space_bytes = uint64_t{3} << 30;
  // The copy would fill the disk: stop it at 64 MiB, where it yields no picture.
  options.file_size_bytes = uint64_t{64} << 20;
  const test::RunResult r = test::run_tavrik({in.loose, "-o", in.out()}, options);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Games:      3\n"));
  EXPECT_FALSE(fs::exists(in.out() + "/assets/pictures/7.jpg"));
  EXPECT_THAT(test::read_file(in.out() + "/text/en/notes.dj"), Not(HasSubstr("pictures/7")));
}

// A link planted where the manifest goes ends the run as a failed write; the file it
// leads to keeps its bytes.
TEST(ChessbaseAssets, AManifestLinkIsNotWrittenThrough) {
  const Inputs in;
  const std::string outside = in.dir.write("outside.txt", std::string("keep"));
  fs::create_directories(in.out());
  fs::create_symlink(outside, in.out() + "/database.meta");
  const test::RunResult r = test::run_tavrik({in.loose, "-o", in.out()});
  EXPECT_EQ(r.status, 101) << r.err;
  EXPECT_THAT(r.err,
              HasSubstr("Failed to write database.meta: Too many levels of symbolic links\n"));
  EXPECT_EQ(test::read_file(outside), "keep");
}

// A file where the asset folder belongs: the texts are still written, one warning names the
// folder, and the manifest names no asset folder.
TEST(ChessbaseAssets, AnAssetFolderThatCannotBeMadeIsReportedOnce) {
  for (const bool progress : {false, true}) {
    SCOPED_TRACE(progress);
    const Inputs in;
    in.dir.write("out/assets", std::string("in the way"));
    std::vector<std::string> args = {in.loose, "-o", in.out()};
    if (progress) args.push_back("--progress");
    const test::RunResult r = test::run_tavrik(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string folder = in.out() + "/assets";
    const std::string warning =
        progress ? "{\"type\":\"warning\",\"code\":\"cannot_write\",\"path\":\"" + folder +
                       "\",\"error\":\"Not a directory\"}\n"
                 : "warning: cannot write " + folder + ": Not a directory\n";
    EXPECT_THAT(r.err, HasSubstr(warning));
    EXPECT_EQ(r.err.find("warning"), r.err.rfind("warning")) << r.err;
    EXPECT_THAT(test::read_file(in.out() + "/text/en/notes.dj"), HasSubstr("Plain words"));
    EXPECT_EQ(test::read_file(folder), "in the way");
    EXPECT_THAT(test::read_file(in.out() + "/database.meta"), Not(HasSubstr("assetsDir")));
  }
}

// Without a companion the pictures alone want the folder; the warning names it the same.
TEST(ChessbaseAssets, PicturesWithoutACompanionWarnOfTheFolderToo) {
  const Inputs in;
  fs::remove_all(companion(in));
  in.dir.write("out/assets", std::string("in the way"));
  const test::RunResult r = test::run_tavrik({in.loose, "-o", in.out()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("warning: cannot write " + in.out() + "/assets: Not a directory\n"));
  EXPECT_EQ(r.err.find("warning: cannot write"), r.err.rfind("warning: cannot write")) << r.err;
  EXPECT_THAT(test::read_file(in.out() + "/database.meta"), Not(HasSubstr("assetsDir")));
}

}  // namespace
}  // namespace tavrik
