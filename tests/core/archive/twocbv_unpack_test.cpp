/*
 * Writes small zip files, unpacks them with unpack_2cbv and checks the files, companion names,
 * progress and error messages. The TwoCbvUnpack fixture splits this into write() and run(), so
 * that a test can alter the archive on disk between the two, and unpack() does both. The last
 * tests call extract_2cbv_entries and read_2cbv_index_header directly, for the stop flag shared
 * between threads and for the header bytes. As with CBV, a failed unpacking must leave no
 * temporary folder.
 */
#include "archive/twocbv_unpack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/twocbv_header.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/archive/zip_writer.h"

namespace tavrik::archive {
namespace {

using test::ZipMemberFields;
namespace fs = std::filesystem;

// With deflate false the content lies in the archive byte for byte, which the corruption test
// needs to find its place.
ZipMemberFields member(const std::string& name, const std::string& content, bool deflate = true) {
  return {name, std::vector<uint8_t>(content.begin(), content.end()), deflate};
}

class TwoCbvUnpack : public testing::Test {
 protected:
  Result<CompanionNames> unpack(const std::vector<ZipMemberFields>& members, bool with_assets = true) {
    write(members);
    return run(with_assets);
  }
  void write(const std::vector<ZipMemberFields>& members) {
    request_.archive_path = dir_.file("Base.2cbv");
    test::write_zip(request_.archive_path, members);
  }
  // Works on whatever file write() left at the archive path, so write() has to come first.
  Result<CompanionNames> run(bool with_assets) {
    request_.temp_folder = temp();
    if (with_assets) request_.asset_folder = dir_.file("out/assets");
    return unpack_2cbv(request_);
  }
  std::string temp() const { return dir_.file("tavrik-tmp"); }
  std::string extracted(const std::string& name) const { return test::read_file(temp() + "/" + name); }

  test::TempDir dir_;
  UnpackRequest request_;
};

// Mixes members to be unpacked with ones to be passed over: a folder entry, a second games member,
// a nested asset and two names with "..". Both separators and both cases of the part suffix occur.
TEST_F(TwoCbvUnpack, PartsPicturesAndCompanionFiles) {
  const std::string big(3 << 20, 'g');  // several 1 MiB reads
  const Result<CompanionNames> r = unpack({
      {"Base.html/", {}, true, ZipMemberFields::Kind::folder},
      member("Base.2cbh", "index"),
      member("Base.2cbg", big, false),
      member("Base.2CBA", "notes"),
      member("Other.2cbg", "second"),
      member("Base.bmp\\p1.bmp", "P1"),
      member("Base.html\\style.css", "S"),
      member("Base.html/css/a.css", "deep"),
      member("J\xf6rg.html\\b\xe4r.css", "W"),  // Windows-1252 names
      member("../x", "up"),
      member("Base.html\\..", "dots"),
  });
  ASSERT_TRUE(r) << r.status().message();
  EXPECT_EQ(extracted("2cbh"), "index");
  EXPECT_EQ(extracted("2cbg"), big);
  EXPECT_EQ(extracted("2cba"), "notes");
  EXPECT_EQ(extracted("bmp/p1.bmp"), "P1");
  EXPECT_EQ(test::read_file(*request_.asset_folder + "/style.css"), "S");
  // The name's byte E4 is not valid UTF-8 here, so it is read as Windows-1252, U+00E4, and the
  // file is created under the UTF-8 form C3 A4.
  EXPECT_EQ(test::read_file(*request_.asset_folder + "/b\xc3\xa4r.css"), "W");
  // Files from the second html folder are unpacked too, but the companion named is still
  // Base.html.
  EXPECT_EQ(r->companion_name, "Base.html");
  EXPECT_FALSE(r->missing_companion);
  std::vector<std::string> temp_entries, asset_entries;
  for (const auto& e : fs::recursive_directory_iterator(temp())) temp_entries.push_back(fs::relative(e.path(), temp()));
  for (const auto& e : fs::directory_iterator(*request_.asset_folder)) asset_entries.push_back(e.path().filename());
  // Directory iterators promise no order, so the lists are sorted before they are compared.
  std::sort(temp_entries.begin(), temp_entries.end());
  std::sort(asset_entries.begin(), asset_entries.end());
  EXPECT_EQ(temp_entries, (std::vector<std::string>{"2cba", "2cbg", "2cbh", "bmp", "bmp/p1.bmp"}));
  EXPECT_EQ(asset_entries, (std::vector<std::string>{"b\xc3\xa4r.css", "style.css"}));
  // This is where "../x" would land if it were joined to the temporary folder's path.
  EXPECT_FALSE(fs::exists(dir_.file("x")));
}

TEST_F(TwoCbvUnpack, WithoutAssetFolderOnlyPartsAreWritten) {
  const Result<CompanionNames> r =
      unpack({member("DB.2cbh", "i"), member("DB.2cbg", "g"), member("DB.bmp\\p1.bmp", "P")}, false);
  ASSERT_TRUE(r) << r.status().message();
  // Pictures go to the temporary folder, yet they are written just when an asset folder is
  // requested.
  EXPECT_FALSE(fs::exists(temp() + "/bmp"));
  EXPECT_EQ(r->missing_companion, "DB.html");
}

// The zip entry is marked as a symbolic link and its content, "/etc", is the link's target.
// Unpacking must write that text to a regular file; a real link would let the archive point
// outside the asset folder.
TEST_F(TwoCbvUnpack, ASymlinkMemberBecomesAPlainFile) {
  const Result<CompanionNames> r = unpack({member("Base.2cbh", "i"), member("Base.2cbg", "g"),
                                           {"Base.html\\x.css", {'/', 'e', 't', 'c'}, false, ZipMemberFields::Kind::symlink}});
  ASSERT_TRUE(r) << r.status().message();
  const std::string out = *request_.asset_folder + "/x.css";
  // symlink_status examines the entry itself, where a plain status call would report on what a
  // link points to.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
  EXPECT_EQ(test::read_file(out), "/etc");
}

TEST_F(TwoCbvUnpack, ProgressEndsWithTheTotal) {
  std::vector<UnpackProgress> lines;
  request_.progress = [&](const UnpackProgress& p) { lines.push_back(p); };
  ASSERT_TRUE(unpack({member("B.2cbh", "12345"), member("B.2cbg", "123")}));
  ASSERT_FALSE(lines.empty());
  // The total is in unpacked bytes, 5 for "12345" and 3 for "123", unlike the CBV progress, which
  // counts bytes of the archive.
  EXPECT_EQ(lines.back().bytes_read, 8u);
  EXPECT_EQ(lines.back().bytes_total, 8u);
}

struct Refusal {
  std::string name;
  std::vector<ZipMemberFields> members;
  std::string message;  // with {path} for the archive path
};

// WithParamInterface adds just the parameter. TestWithParam would bring in testing::Test a second
// time beside the fixture's own.
class TwoCbvRefusal : public TwoCbvUnpack, public testing::WithParamInterface<Refusal> {};

TEST_P(TwoCbvRefusal, FailsAndRemovesTheTemporaryFolder) {
  const Result<CompanionNames> r = unpack(GetParam().members);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.status().exit_status(), 1);
  EXPECT_EQ(r.status().message(), GetParam().message);
  EXPECT_FALSE(fs::exists(temp()));
}

// In folder_only the name a.2cbh/ belongs to a folder entry, which must not pass for the index
// even though a games member is present.
INSTANTIATE_TEST_SUITE_P(
    Archives, TwoCbvRefusal,
    testing::Values(Refusal{"empty", {}, "2CBV archive must contain .2cbh and .2cbg files"},
                    Refusal{"no_games", {member("a.2cbh", "i"), member("a.2cba", "x")},
                            "2CBV archive must contain .2cbh and .2cbg files"},
                    Refusal{"folder_only", {{"a.2cbh/", {}, true, ZipMemberFields::Kind::folder}, member("a.2cbg", "g")},
                            "2CBV archive must contain .2cbh and .2cbg files"}),
    [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST_F(TwoCbvUnpack, ACorruptMemberFailsItsDecompression) {
  write({member("Base.2cbh", "i"), member("Base.2cbg", "GAMEDATA-GAMEDATA", false)});
  // The "-" makes the text match at one place in the content, and the byte after it is changed.
  // Sizes and structure stay intact, so nothing but the checksum can reveal the damage.
  test::flip_byte_after(request_.archive_path, "GAMEDATA-");
  const Result<CompanionNames> r = run(true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.status().message(), "2CBV: cannot decompress Base.2cbg: CRC error");
  EXPECT_FALSE(fs::exists(temp()));
}

// The member unpacks to 100 bytes while the archive declares 60. Output must stop with an error at
// the declared size, for stored and deflated data alike, or a small declared size could hide a
// huge output.
TEST_F(TwoCbvUnpack, AMemberLargerThanDeclaredFails) {
  for (const bool deflate : {false, true}) {
    SCOPED_TRACE(deflate);
    write({member("Base.2cbh", "i"), member("Base.2cbg", std::string(100, 'g'), deflate)});
    test::set_declared_size(request_.archive_path, "Base.2cbg", 60);
    const Result<CompanionNames> r = run(true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.status().message(), "2CBV: Base.2cbg is larger than the 60 bytes the archive declares");
    EXPECT_FALSE(fs::exists(temp()));
  }
}

TEST_F(TwoCbvUnpack, APlantedLinkAtATargetIsNotFollowed) {
  const std::string victim = dir_.write("victim", std::string("keep"));
  // Must be the same folder that run() requests, or the link would not be in the way.
  fs::create_directories(dir_.file("out/assets"));
  fs::create_symlink(victim, dir_.file("out/assets/x.css"));
  const Result<CompanionNames> r =
      unpack({member("Base.2cbh", "i"), member("Base.2cbg", "g"), member("Base.html\\x.css", "evil")});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.status().message(), "Cannot write " + dir_.file("out/assets/x.css") + ": Too many levels of symbolic links");
  EXPECT_EQ(test::read_file(victim), "keep");
  EXPECT_FALSE(fs::exists(temp()));
}

TEST(TwoCbvOpen, MessagesOfTheSystemAndOfTheZipReader) {
  test::TempDir dir;
  UnpackRequest req;
  req.archive_path = dir.file("missing.2cbv");
  req.temp_folder = dir.file("tmp");
  Result<CompanionNames> r = unpack_2cbv(req);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.status().message(), "Cannot open 2CBV archive " + req.archive_path + ": No such file or directory");
  // The file can be opened but holds no zip structure, so the reason comes from the zip reader and
  // no longer from the system.
  req.archive_path = dir.write("bad.2cbv", std::string(100, 'z'));
  r = unpack_2cbv(req);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.status().message(), "Cannot read 2CBV archive " + req.archive_path + ": Not a zip archive");
  EXPECT_FALSE(fs::exists(req.temp_folder));
}

// Calls the extraction step of a single worker. Each job gives the output path, the member's index
// and its size, here 5 for "index".
TEST(TwoCbvExtract, StopsWhenAnotherThreadFailed) {
  test::TempDir dir;
  const std::string path = dir.file("a.2cbv");
  test::write_zip(path, {member("a.2cbh", "index")});
  std::atomic<uint64_t> written{0};
  std::atomic<bool> stop{true};
  // The flag is already set, so the worker must give up before writing and report stopped, not
  // failed; the failure belongs to another thread.
  const ExtractOutcome o = extract_2cbv_entries(path, {{dir.file("out"), 0, 5}}, written, stop);
  EXPECT_EQ(o.kind, ExtractOutcome::Kind::stopped);
  EXPECT_EQ(written.load(), 0u);
  stop = false;
  // Index 7 does not exist in an archive of one member. The worker that fails must also set the
  // flag, so that the others stop.
  const ExtractOutcome bad = extract_2cbv_entries(path, {{dir.file("out"), 7, 5}}, written, stop);
  EXPECT_EQ(bad.kind, ExtractOutcome::Kind::failed);
  EXPECT_EQ(bad.message, "2CBV: bad entry 7: Invalid argument");
  EXPECT_TRUE(stop.load());
}

TEST(TwoCbvIndexHeader, FindsTheIndexMemberInCapitals) {
  test::TempDir dir;
  const std::string path = dir.file("a.2cbv");
  std::string header(20, 'h');
  header[16] = 4;
  test::write_zip(path, {member("notes.txt", "x"), member("BASE.2CBH", header + "rest")});
  const auto h = read_2cbv_index_header(path);
  ASSERT_TRUE(h);
  // Bytes 16 to 19 of the header are 04 68 68 68, as "h" is 0x68. Read with the lowest byte first
  // they make 0x68686804, and the stated count is one less. The 20-byte header ends exactly with
  // this field.
  EXPECT_EQ(chessbase::twocb_stated_game_count(*h), 0x68686803u);
}

}  // namespace
}  // namespace tavrik::archive
