/*
 * Checks how a member name is split into a companion folder and a file name. The split needs the
 * given extension, in exactly that case, directly followed by a slash or backslash, and what comes
 * after must be one plain file name. Any other shape gives an empty result.
 */
#include "archive/companion_entry.h"

#include <gtest/gtest.h>

namespace tavrik::archive {
namespace {

TEST(CompanionEntry, SplitsAtTheExtensionAndASeparator) {
  auto e = split_companion_entry("Base.html\\style.css", ".html");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->folder, "Base.html");
  EXPECT_EQ(e->file, "style.css");
  e = split_companion_entry("Base.bmp/pic1.bmp", ".bmp");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->folder, "Base.bmp");
  EXPECT_EQ(e->file, "pic1.bmp");
  // The earliest extension followed by a separator decides.
  e = split_companion_entry("a.html.html\\x.css", ".html");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->folder, "a.html.html");
}

TEST(CompanionEntry, RefusesNamesThatLeaveTheFolder) {
  // The pair 0xC2 0x85 encodes U+0085, a control character, so that refusal reaches beyond ASCII,
  // while the bytes 0xC3 0xA4 below pass as a letter.
  for (const char* name : {"Base.html", "Base.html\\", "Base.html\\.", "Base.html/..", "Base.html\\img/a.png",
                           "Base.html\\a\\b.css", "Base.html\\c:x", "Base.html\\a\x01", "Base.html\\a\x7f",
                           "Base.html\\a\xc2\x85", "Base.HTML\\a.css", "Base.htmlx\\a.css", "..\\x"}) {
    EXPECT_FALSE(split_companion_entry(name, ".html")) << name;
  }
  EXPECT_TRUE(split_companion_entry("Base.html\\\xc3\xa4.css", ".html"));  // letters beyond ASCII are fine
}

}  // namespace
}  // namespace tavrik::archive
