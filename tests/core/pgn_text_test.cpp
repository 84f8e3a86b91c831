/*
 * Exercises PGN byte decoding, a byte search and the UTF-8 checks on inputs where each is easiest
 * to get wrong. Decoding keeps valid UTF-8 sequences and turns other bytes into one character each
 * by Windows-1252. It is run through two entry points, one returning a view and one appending to a
 * string, which must agree. The search and ASCII tests sweep lengths and positions instead of
 * listing cases.
 */
#include <gtest/gtest.h>

#include <string>

#include "pgn/pgn_text.h"
#include "text/utf8.h"

namespace tavrik {
namespace {

struct DecodeCase {
  std::string bytes;
  std::string text;
};

TEST(PgnText, DecodesWindows1252AndKeepsUtf8) {
  const DecodeCase cases[] = {
      {"plain ascii", "plain ascii"},
      {"Caf\xE9", "Caf\u00E9"},                 // Latin-1 byte
      {"\x80 100", "\u20AC 100"},               // Windows-1252 euro sign
      {"\xC3\xA9", "\u00E9"},                   // valid UTF-8 pair stays one character
      {"\xC3(", "\u00C3("},                     // broken pair: one character per byte
      {"\xE2\x82", "\u00E2\u201A"},             // cut three-byte sequence
      {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},  // undefined in 1252
      {"\x93quoted\x94 \x96 \x85", "\u201Cquoted\u201D \u2013 \u2026"},
      {"\x9F\xFF", "\u0178\u00FF"},
      {"M\xFCller \xE2\x80\x93 G\xF6k", "M\u00FCller \u2013 G\u00F6k"},  // mixed valid and not
      {"\xED\xA0\x80", "\u00ED\u00A0\u20AC"},   // a UTF-16 surrogate is not UTF-8
      {"\xC0\xAF", "\u00C0\u00AF"},             // overlong form
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string scratch;
    EXPECT_EQ(decode_pgn_text(c.bytes, scratch), c.text) << c.bytes;
    // The leading "x" shows that appending keeps what the string already holds.
    std::string appended = "x";
    append_pgn_text(c.bytes, appended);
    EXPECT_EQ(appended, "x" + c.text) << c.bytes;
  }
}

TEST(PgnText, ValidUtf8IsNotCopied) {
  const std::string bytes = "Schachbundesliga \u00C4 \u221E \U0001F600 and a longer ASCII tail";
  std::string scratch;
  const std::string_view text = decode_pgn_text(bytes, scratch);
  // Equal pointers mean the view refers to the input itself, so the input must outlive the view.
  EXPECT_EQ(text.data(), bytes.data());
  EXPECT_TRUE(scratch.empty());
}

TEST(PgnText, Utf8PrefixLengths) {
  EXPECT_EQ(valid_utf8_prefix("abcdefghijklmnop\xE9rest"), 16u);
  EXPECT_EQ(valid_utf8_prefix("\xF0\x9F\x98\x80"), 4u);
  // A sequence cut before its last byte adds nothing to the prefix, not even its valid lead bytes.
  EXPECT_EQ(valid_utf8_prefix("\xF0\x9F\x98"), 0u);
  EXPECT_EQ(valid_utf8_prefix("ab\xF4\x90\x80\x80"), 2u);  // above U+10FFFF
  EXPECT_TRUE(is_valid_utf8("\u00B1\u2A72"));
}

}  // namespace
}  // namespace tavrik

#include "pgn/find_byte.h"

namespace tavrik {
namespace {

// Every position and length around the word and library-call boundaries.
TEST(FindByte, FindsTheFirstMatchAnywhere) {
  for (size_t len = 0; len < 150; ++len) {
    // The round with at == len places no match, which also covers the empty range at len 0.
    for (size_t at = 0; at <= len; ++at) {
      std::string s(len, 'x');
      if (at < len) s[at] = '}';
      // A second match right behind the first catches a search that returns a later hit.
      if (at + 1 < len) s[at + 1] = '}';
      const char* got = find_byte(s.data(), s.data() + s.size(), '}');
      if (at < len) {
        ASSERT_EQ(got, s.data() + at) << len << " " << at;
      } else {
        ASSERT_EQ(got, nullptr) << len;
      }
    }
  }
  // 0x7F differs from '}' (0x7D) in a single bit, and the two bytes before the match have the high
  // bit set.
  const std::string high = "\x80\xFF}\x7F";
  EXPECT_EQ(find_byte(high.data(), high.data() + high.size(), '}'), high.data() + 2);
}

}  // namespace
}  // namespace tavrik

namespace tavrik {
namespace {

TEST(Utf8, AsciiCheckSeesEveryByte) {
  for (size_t len = 0; len < 40; ++len) {
    const std::string plain(len, 'a');
    EXPECT_TRUE(is_ascii(plain)) << len;
    for (size_t at = 0; at < len; ++at) {
      std::string s = plain;
      // 0xE9 opens a three-byte sequence, but here an 'a' or the end follows, so it is invalid at
      // every position.
      s[at] = '\xE9';
      EXPECT_FALSE(is_ascii(s)) << len << " " << at;
      EXPECT_FALSE(is_valid_utf8(s)) << len << " " << at;
    }
  }
}

}  // namespace
}  // namespace tavrik
