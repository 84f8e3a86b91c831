#include <gtest/gtest.h>

#include "archive/entry_name.h"
#include "text/utf8.h"

namespace tavrik::archive {
namespace {

TEST(EntryName, ValidUtf8StaysAsItIs) {
  EXPECT_EQ(decode_entry_name("Base.cbh"), "Base.cbh");
  EXPECT_EQ(decode_entry_name("J\xc3\xb6rg.2cbh"), "J\xc3\xb6rg.2cbh");
  EXPECT_EQ(decode_entry_name(""), "");
}

TEST(EntryName, OtherBytesReadAsWindows1252) {
  EXPECT_EQ(decode_entry_name("J\xf6rg"), "J\xc3\xb6rg");              // 0xF6 -> U+00F6
  EXPECT_EQ(decode_entry_name("\x80"), "\xe2\x82\xac");                // euro sign
  EXPECT_EQ(decode_entry_name("\x9f"), "\xc5\xb8");                    // U+0178
  EXPECT_EQ(decode_entry_name("\x81\x8d\x8f\x90\x9d"), "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d");
  // One invalid byte turns the whole name over to the code page, valid pairs included.
  EXPECT_EQ(decode_entry_name("\xc3\xa9\xff"), "\xc3\x83\xc2\xa9\xc3\xbf");
}

TEST(Utf8Check, RejectsMalformedSequences) {
  EXPECT_TRUE(is_valid_utf8("plain"));
  EXPECT_TRUE(is_valid_utf8("\xf0\x9f\x98\x80"));
  EXPECT_TRUE(is_valid_utf8("\xed\x9f\xbf"));     // U+D7FF
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));        // overlong
  EXPECT_FALSE(is_valid_utf8("\xe0\x80\xaf"));    // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));    // surrogate
  EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80")); // above U+10FFFF
  EXPECT_FALSE(is_valid_utf8("\xc3"));            // cut short
  EXPECT_FALSE(is_valid_utf8("\xc3\x28"));
  EXPECT_FALSE(is_valid_utf8("\x80"));
}

}  // namespace
}  // namespace tavrik::archive
