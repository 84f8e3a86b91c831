/*
 * Builds CBV archives in memory, passes them to unpack_cbv and checks the files on disk, the
 * returned companion names and the failure messages. The CbvUnpack fixture writes each archive to
 * its own directory and aims the request at a temporary folder and, when asked, an asset folder,
 * from which the tests read the results back. CbvRefusal sends a table of malformed archives
 * through one test body, and the tests after it provoke errors of the file system. After a refusal
 * the temporary folder must not exist.
 */
#include "archive/cbv_unpack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/archive/cbv_writer.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace tavrik::archive {
namespace {

using test::Bytes;
using test::CbvMemberFields;
namespace fs = std::filesystem;

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Gives no size of its own; refusal cases fill the third field to make the table disagree with the
// member's data.
CbvMemberFields stored(const std::string& name, const std::string& content) {
  return {name, test::cbv_stored_member(text_bytes(content))};
}

// The request is a member so that a test can set a progress callback before unpack() and look up
// the asset folder after it.
class CbvUnpack : public testing::Test {
 protected:
  // Sets the archive path and temporary folder on each call, but the asset folder just when asked
  // and without clearing it otherwise. A test that unpacks first with assets and then without must
  // reset request_ in between.
  Result<CompanionNames> unpack(const Bytes& archive, bool with_assets = false) {
    request_.archive_path = dir_.write("Base.cbv", archive);
    request_.temp_folder = temp();
    if (with_assets) request_.asset_folder = dir_.file("out/assets");
    return unpack_cbv(request_);
  }
  std::string temp() const { return dir_.file("tavrik-tmp"); }
  std::string extracted(const std::string& name) const { return test::read_file(temp() + "/" + name); }

  test::TempDir dir_;
  UnpackRequest request_;
};

TEST_F(CbvUnpack, BothTableLayoutsRouteTheParts) {
  // The sizes lie around the limits of the two layouts. 136 ends right after the 4-byte stored
  // size at 132, and 140 also fits the unpacked size at 136. 173 is the smallest that holds the
  // 8-byte fields at 157 and 165, while 172 is one byte short of it.
  for (uint8_t record_size : {uint8_t{136}, uint8_t{140}, uint8_t{172}, uint8_t{173}, uint8_t{200}}) {
    SCOPED_TRACE(int{record_size});
    const Result<CompanionNames> r =
        unpack(test::cbv_archive(record_size, {stored("Base.cbh", "index"), stored("Base.cbg", "games"),
                                               stored("Base.CBA", "notes"), stored("x.cbg", "second")}));
    ASSERT_TRUE(r) << r.status().message();
    // Parts are written under their bare kind in lower case, so Base.CBA becomes cba and the
    // database name is lost from the file name.
    EXPECT_EQ(extracted("cbh"), "index");
    EXPECT_EQ(extracted("cbg"), "games");  // a second member of a kind is not a part
    EXPECT_EQ(extracted("cba"), "notes");
    EXPECT_FALSE(r->companion_name);
    // The expected companion takes its stem from the index member: Base.cbh gives Base.html, and
    // no member of this archive lies in such a folder.
    EXPECT_EQ(r->missing_companion, "Base.html");
  }
}

// One member is put together from blocks of each coding, so the output is right just when the
// decoder carries on correctly from one block to the next. A wrong block length would shift all
// that follows it.
TEST_F(CbvUnpack, BlocksOfEveryCoding) {
  Bytes data;
  for (int i = 0; i < 5000; ++i) data.push_back(static_cast<uint8_t>("chess"[i % 5]));
  Bytes member = test::cbv_stored_member(Bytes(data.begin(), data.begin() + 1000), 300);
  auto add = [&](const Bytes& b) { member.insert(member.end(), b.begin(), b.end()); };
  // The literals 61 62 63 are "abc" and the rest of the block copies them once more, hence the
  // "abcabc" in the expected text.
  add(test::cbv_lz_block({0x00, 0x10, 0x61, 0x62, 0x63, 0x30, 0x00}));          // stage 2
  add(test::cbv_block(2, test::huffman_payload(Bytes(data.begin() + 1000, data.end()))));  // stage 1
  add(test::cbv_block(3, test::huffman_payload(test::lz_literals(text_bytes("both")))));  // 1 then 2
  add(test::cbv_block(0, {}));  // a body of only the flag byte
  // These last two blocks add nothing to the expected output, but they must not be taken for
  // damage either.
  add({0x00, 0x00, 0x12, 0x34});  // a body of length 0
  const Result<CompanionNames> r = unpack(test::cbv_archive(140, {{"Base.cbg", member}, stored("cbh", "i")}));
  ASSERT_TRUE(r) << r.status().message();
  std::string want(data.begin(), data.begin() + 1000);
  want += "abcabc";
  want += std::string(data.begin() + 1000, data.end());
  want += "both";
  EXPECT_EQ(extracted("cbg"), want);
  EXPECT_EQ(extracted("cbh"), "i");  // a member named cbh without a dot
  EXPECT_FALSE(r->missing_companion);  // no member qualifies as Base.cbh gives no database name
}

// Covers which folder members are unpacked. Part suffixes match in either case, but the picture
// folder does not: Base.BMP\pic2.bmp is skipped. Files directly in Base.html are taken with either
// separator in mind, so img/a.png after the backslash counts as nested and is left out, as is the
// name with "..".
TEST_F(CbvUnpack, PicturesAndCompanionFiles) {
  const Bytes archive = test::cbv_archive(
      150, {stored("Base.cbh", "i"), stored("Base.cbg", "g"), stored("Base.bmp\\pic1.bmp", "P1"),
            stored("Base.BMP\\pic2.bmp", "P2"), stored("Base.html\\style.css", "S"),
            stored("Base.html\\img/a.png", "A"), stored("Base.html/../evil", "E")});
  Result<CompanionNames> r = unpack(archive, true);
  ASSERT_TRUE(r) << r.status().message();
  EXPECT_EQ(extracted("bmp/pic1.bmp"), "P1");
  EXPECT_FALSE(fs::exists(temp() + "/bmp/pic2.bmp"));
  EXPECT_EQ(test::read_file(*request_.asset_folder + "/style.css"), "S");
  EXPECT_EQ(r->companion_name, "Base.html");
  EXPECT_FALSE(r->missing_companion);
  // Listing the whole folder also catches a nested or stray entry that a check for single names
  // would miss.
  std::vector<std::string> assets;
  for (const auto& e : fs::directory_iterator(*request_.asset_folder)) assets.push_back(e.path().filename());
  EXPECT_EQ(assets, std::vector<std::string>{"style.css"});
  EXPECT_FALSE(fs::exists(dir_.file("out/evil")));

  // Without an asset folder nothing but parts is written; the companion is still named.
  request_ = {};
  r = unpack(archive, false);
  ASSERT_TRUE(r);
  // The first run left bmp/pic1.bmp in this same temporary folder, so its absence also shows that
  // unpacking starts from an emptied folder.
  EXPECT_FALSE(fs::exists(temp() + "/bmp"));
  EXPECT_EQ(r->companion_name, "Base.html");
}

// 5 MiB of data puts one report at the 4 MiB mark well before the end, so the first and the last
// report can be told apart.
TEST_F(CbvUnpack, ProgressReportsEndAtTheTotal) {
  std::vector<UnpackProgress> lines;
  request_.progress = [&](const UnpackProgress& p) { lines.push_back(p); };
  const Bytes big(5 * 1024 * 1024, 'x');
  const Bytes archive = test::cbv_archive(140, {{"Base.cbh", test::cbv_stored_member(big)}, stored("Base.cbg", "g")});
  ASSERT_TRUE(unpack(archive));
  // Progress counts the archive's bytes after the 8-byte header and the two 140-byte records,
  // block headers included, and not the unpacked bytes.
  const uint64_t total = archive.size() - 8 - 2 * 140;
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back().bytes_read, total);
  EXPECT_EQ(lines.back().bytes_total, total);
  // The first once 4 MiB are done.
  EXPECT_GE(lines.front().bytes_read, uint64_t{4} << 20);
  EXPECT_LT(lines.front().bytes_read, total);
  EXPECT_EQ(lines.front().bytes_total, total);
}

// The name becomes the suffix of the test's name, so it must be unique and made of letters, digits
// and underscores.
struct Refusal {
  std::string name;
  Bytes archive;
  std::string message;  // the whole message, or the start of a damaged-archive message
};

class CbvRefusal : public testing::TestWithParam<Refusal> {};

// The block has a 10-byte content besides its own header, but the table gives the member 8 bytes,
// so the block's end lies beyond the member's.
Bytes with_block_overrun() {
  Bytes member = test::cbv_stored_block(Bytes(10, 'a'));
  return test::cbv_archive(140, {stored("Base.cbh", "i"), {"Base.cbg", member, int64_t{8}}});
}

// Some cases sit right at a limit. The truncated table announces 2 records of 140 bytes and has 2
// bytes of them. Records of 135 bytes end one byte before the stored size at 132..136 does. In
// sizes_overflow each size is 2^63 - 16, so two make 2^64 - 32; added to the 608 bytes of header
// and table, a 64-bit end offset would wrap round to a small number and seem to fit the file.
INSTANTIATE_TEST_SUITE_P(
    Archives, CbvRefusal,
    testing::Values(
        Refusal{"too_small", Bytes{1, 2, 3}, "CBV: file too small"},
        Refusal{"truncated_table", Bytes{0, 0, 2, 0, 140, 0, 0, 0, 1, 2}, "CBV: file truncated (cannot read file table)"},
        Refusal{"no_entries", Bytes(8, 0), "CBV archive must contain .cbh and .cbg files"},
        Refusal{"no_games", test::cbv_archive(140, {stored("Base.cbh", "i"), stored("Base.cbp", "p")}),
                "CBV archive must contain .cbh and .cbg files"},
        Refusal{"short_records", test::cbv_archive(135, {stored("Base.cbh", "i")}), "CBV: damaged archive"},
        Refusal{"block_overruns_member", with_block_overrun(), "CBV: damaged archive"},
        Refusal{"member_shorter_than_a_block_header",
                test::cbv_archive(140, {stored("Base.cbh", "i"), {"Base.cbg", Bytes{1, 0}}}), "CBV: damaged archive"},
        Refusal{"broken_stage2", test::cbv_archive(140, {stored("Base.cbh", "i"), {"Base.cbg", test::cbv_lz_block({0x00, 0x80, 0x30, 0x00})}}),
                "CBV: damaged archive"},
        Refusal{"negative_size", test::cbv_archive(140, {stored("Base.cbh", "i"), {"Base.cbp", {}, int64_t{-4}}, stored("Base.cbg", "g")}),
                "CBV: damaged archive"},
        Refusal{"size_past_end", test::cbv_archive(140, {stored("Base.cbh", "i"), {"Base.cbg", test::cbv_stored_member(Bytes(3, 'g')), int64_t{1000}}}),
                "CBV: damaged archive"},
        Refusal{"sizes_overflow", test::cbv_archive(200, {stored("Base.cbh", "i"), {"Base.cbp", {}, int64_t{0x7FFFFFFFFFFFFFF0}}, {"Base.cbg", {}, int64_t{0x7FFFFFFFFFFFFFF0}}}),
                "CBV: damaged archive"}),
    [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST_P(CbvRefusal, FailsWithItsMessageAndLeavesNoTemporaryFolder) {
  test::TempDir dir;
  UnpackRequest req;
  req.archive_path = dir.write("Base.cbv", GetParam().archive);
  req.temp_folder = dir.file("tavrik-tmp");
  const Result<CompanionNames> r = unpack_cbv(req);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.status().exit_status(), 1);
  const std::string& want = GetParam().message;
  // A damaged archive's message goes on with the path and a detail; the detail is left open here,
  // while other messages must match in full.
  if (want.starts_with("CBV: damaged archive")) {
    EXPECT_TRUE(r.status().message().starts_with(want + " " + req.archive_path + ": ")) << r.status().message();
  } else {
    EXPECT_EQ(r.status().message(), want);
  }
  EXPECT_FALSE(fs::exists(req.temp_folder));
}

// One request is reused for three failures, each changing just the path that should fail. The
// expected texts end in the system's own words for the error.
TEST(CbvUnpackFailure, MessagesOfTheSystem) {
  test::TempDir dir;
  UnpackRequest req;
  req.archive_path = dir.file("missing.cbv");
  req.temp_folder = dir.file("tmp");
  Result<CompanionNames> r = unpack_cbv(req);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.status().message(), "Cannot open CBV archive " + req.archive_path + ": No such file or directory");

  req.archive_path = dir.write("a.cbv", test::cbv_archive(140, {stored("Base.cbh", "i"), stored("Base.cbg", "g")}));
  dir.write("file", std::string("x"));
  // "file" is a regular file, so no directory can be made below it; this fails with "Not a
  // directory" whatever the user's rights, unlike a folder with its permissions removed.
  req.asset_folder = dir.file("file/assets");
  r = unpack_cbv(req);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.status().message(), "Cannot create assets directory " + *req.asset_folder + ": Not a directory");
  EXPECT_FALSE(fs::exists(req.temp_folder));

  // Without this the asset folder would still be impossible to create, and its message could
  // appear instead of the temporary folder's.
  req.asset_folder.reset();
  req.temp_folder = dir.file("file/tmp");
  r = unpack_cbv(req);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.status().message(), "Cannot create directory " + req.temp_folder + ": Not a directory");
}

// The asset folder exists beforehand with a link under the name the archive wants to write. The
// unpacker must refuse to open through the link; following it would replace the victim's "keep"
// with "evil".
TEST(CbvUnpackFailure, APlantedLinkAtATargetIsNotFollowed) {
  test::TempDir dir;
  const std::string victim = dir.write("victim", std::string("keep"));
  UnpackRequest req;
  req.archive_path = dir.write("a.cbv", test::cbv_archive(140, {stored("Base.cbh", "i"), stored("Base.cbg", "g"),
                                                                stored("Base.html\\x.css", "evil")}));
  req.temp_folder = dir.file("tmp");
  req.asset_folder = dir.file("assets");
  fs::create_directories(*req.asset_folder);
  fs::create_symlink(victim, *req.asset_folder + "/x.css");
  const Result<CompanionNames> r = unpack_cbv(req);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.status().message(), "Cannot create " + *req.asset_folder + "/x.css: Too many levels of symbolic links");
  EXPECT_EQ(test::read_file(victim), "keep");
  EXPECT_FALSE(fs::exists(req.temp_folder));
}

}  // namespace
}  // namespace tavrik::archive
