/*
 * Checks how names for text output are made: slugs, asset folders, link prefixes and the repair of
 * invalid UTF-8. name_text_outputs fills a TextContext from an optional output folder, an optional
 * database to append to and the source path. The tests reuse one context across calls, so what an
 * earlier call set must be replaced by the next. Folders that get probed are real temporary ones,
 * while "/o" serves only as a path prefix.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chessbase/texts/slugify.h"
#include "chessbase/texts/text_context.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "text/utf8.h"

namespace tavrik::texts {
namespace {

namespace fs = std::filesystem;

struct SlugCase {
  std::string name;
  std::string in;
  std::string out;
};

class Slugify : public testing::TestWithParam<SlugCase> {};

TEST_P(Slugify, Gives) { EXPECT_EQ(slugify(GetParam().in), GetParam().out); }

// The limit is 64 bytes, not letters: 63 a's and a two-byte é would make 65, so the é goes whole.
// 63 a's and a dash fit, but a slug may not end in a dash.
INSTANTIATE_TEST_SUITE_P(
    Names, Slugify,
    testing::Values(SlugCase{"words_and_digits", "My Games 2024!", "my-games-2024"},
                    SlugCase{"umlaut", "\xc3\x84rger & Co.", "\xc3\xa4rger-co"},
                    SlugCase{"only_dashes", "--- ---", "untitled"},
                    SlugCase{"empty", "", "untitled"},
                    SlugCase{"seventy_letters", std::string(70, 'a'), std::string(64, 'a')},
                    SlugCase{"cut_before_two_byte_letter", std::string(63, 'a') + "\xc3\xa9" + "b",
                             std::string(63, 'a')},
                    SlugCase{"dash_at_the_cut_dropped", std::string(63, 'a') + " bc",
                             std::string(63, 'a')},
                    // İ lower-cases fully to i and a combining dot, which is no letter.
                    SlugCase{"full_lower_case_mapping", "\xc4\xb0stanbul", "i-stanbul"},
                    SlugCase{"greek_final_sigma", "\xce\x9f\xce\xa3", "\xce\xbf\xcf\x82"},
                    SlugCase{"other_numerals", "\xe2\x85\xa2 \xd9\xa3",
                             "\xe2\x85\xb2-\xd9\xa3"},  // roman three, arabic-indic three
                    SlugCase{"replacement_character",
                             "a\xef\xbf\xbd"
                             "b",
                             "a-b"}),
    [](const testing::TestParamInfo<SlugCase>& info) { return info.param.name; });

TEST(TextOutputs, WithoutAppendToTheOutputIsADatabaseOfItsOwn) {
  TextContext c;
  name_text_outputs(c, std::string("/o"), std::nullopt, "x/Base.cbv");
  EXPECT_EQ(c.text_folder, "/o/text");
  EXPECT_EQ(c.asset_folder, "/o/assets");
  // From a text two folders down, such as one in /o/text/x, this leads back to /o and into assets.
  EXPECT_EQ(c.link_prefix, "../../assets/");
  EXPECT_TRUE(c.taken_text_names.empty());
  // The context still holds the folders of the first call; both must be cleared.
  name_text_outputs(c, std::nullopt, std::nullopt, "x/Base.cbv");
  EXPECT_FALSE(c.text_folder);
  EXPECT_FALSE(c.asset_folder);
  EXPECT_EQ(c.link_prefix, "../../assets/");
}

TEST(TextOutputs, AppendToProbesAssetNamesAndCollectsTextNames) {
  test::TempDir a;
  fs::create_directories(a.file("assets/base"));
  // With base and base-2 taken, probing moves on to base-3. It looks in the database appended to,
  // not in the output folder.
  fs::create_directories(a.file("assets/base-2"));
  fs::create_directories(a.file("text/x"));
  fs::create_directories(a.file("text/y"));
  a.write("text/x/one.dj", std::string());
  a.write("text/y/two.html", std::string());
  a.write("text/loose.dj", std::string());  // directly in text/: not a text of a folder
  // 0xFF never occurs in UTF-8, so this needs a file system that accepts arbitrary bytes in names.
  // The name is collected with U+FFFD instead.
  a.write("text/y/bad\xff.dj", std::string());
  TextContext c;
  name_text_outputs(c, std::string("/o"), a.path(), "in/Base.cbv");
  EXPECT_EQ(c.asset_folder, "/o/assets/base-3");
  EXPECT_EQ(c.link_prefix, "../../assets/base-3/");
  EXPECT_EQ(c.taken_text_names,
            (std::set<std::string>{"one.dj", "two.html", "bad\xef\xbf\xbd.dj"}));
  // Nobody has taken other-games, so it gets no number, and the link prefix is set even without an
  // output folder.
  name_text_outputs(c, std::nullopt, a.path(), "in/Other Games.2cbv");
  EXPECT_FALSE(c.asset_folder);
  EXPECT_EQ(c.link_prefix, "../../assets/other-games/");
  // An append-to database without text/ or assets/ adds nothing and probes once.
  test::TempDir empty;
  // "/" has no file name to make a slug from, and the names collected by the earlier calls must be
  // gone.
  name_text_outputs(c, std::string("/o"), empty.path(), "/");
  EXPECT_EQ(c.asset_folder, "/o/assets/untitled");
  EXPECT_TRUE(c.taken_text_names.empty());
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidRun) {
  EXPECT_EQ(utf8_lossy("ok \xc3\xa4"), "ok \xc3\xa4");
  // The literal is split because a b right after \xff would be read as part of the hex escape.
  EXPECT_EQ(utf8_lossy("a\xff"
                       "b"),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(utf8_lossy("a\xe2\x82"
                       "b"),
            "a\xef\xbf\xbd"
            "b");                                                 // a cut three-byte character
  EXPECT_EQ(utf8_lossy("\xc0\xaf"), "\xef\xbf\xbd\xef\xbf\xbd");  // overlong: two runs
  EXPECT_EQ(utf8_lossy("\xf0\x9f\x98"), "\xef\xbf\xbd");
}

}  // namespace
}  // namespace tavrik::texts
