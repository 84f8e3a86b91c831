/*
 * Parses guiding text records from .cbg bytes and compares titles, contents and error texts. One
 * record written out byte by byte is matched against guiding_text_record, which builds most of the
 * others. cbh_text_record takes the file, the record's offset and the offset where the next record
 * starts; the record ends there or at its own length, whichever comes first. The parameterised
 * cases cut or alter a record in one spot and expect the message for the part that breaks. The
 * last case covers splitting plain text into paragraphs.
 */
#include "chessbase/classic/guiding_text.h"

#include <gtest/gtest.h>

#include "support/chessbase/guiding_text_writer.h"

namespace tavrik::chessbase {
namespace {

using Bytes = std::vector<uint8_t>;
using test::guiding_text_record;
using test::GuidingContent;
using test::GuidingTitle;
using test::text_bytes;

// The record alone in its .cbg, at offset 0, ending where the file ends.
Result<TextRecord> read_alone(const Bytes& cbg) { return cbh_text_record(cbg, 0, cbg.size()); }

// Gives "ok" for a parsed record, so a damaged one that is accepted shows up as a text mismatch.
std::string error_of(const Result<TextRecord>& r) {
  return r.is_ok() ? "ok" : r.status().message();
}

TEST(ChessbaseGuidingText, LiteralFormatOneRecord) {
  // The length word is big-endian with bit 31 set and counts itself: 4 + 4 + 6 + 3 + 11 = 28. The
  // counts and lengths after it are little-endian. Titles and contents have a four-byte head here,
  // and the styles follow a two-byte length of their own.
  const Bytes cbg = {
      0x80, 0x00, 0x00, 0x1C,     // a text of 28 bytes
      0x01, 0x00, 0x01, 0x00,     // format 1, one title
      '*', 0x00, 0x02, 0x00, 'T', 0xA4,
      0x00, 0x01, 0x00,           // one content
      '5', 0x00, 0x03, 0x00, 'a', 0x9E, 'b', 0x02, 0x00, 0x07, 0x08,
  };
  const auto r = read_alone(cbg);
  ASSERT_TRUE(r.is_ok()) << r.status().message();
  EXPECT_FALSE(r->html);
  ASSERT_EQ(r->titles.size(), 1u);
  EXPECT_EQ(r->titles[0].language, uint32_t{'*'});
  EXPECT_EQ(r->titles[0].title, "T\u2658");  // prose: figurines stay figurines
  ASSERT_EQ(r->versions.size(), 1u);
  EXPECT_EQ(r->versions[0].language, '5');
  // 0x9E becomes a marker in text, while rich keeps the stored byte.
  EXPECT_EQ(r->versions[0].text, "a[%diag]b");
  EXPECT_EQ(r->versions[0].rich, (Bytes{'a', 0x9E, 'b'}));
  EXPECT_EQ(r->versions[0].styles, (Bytes{0x07, 0x08}));

  // Ties the writer to the literal bytes, so later cases can count offsets in format 1 records
  // from this layout.
  EXPECT_EQ(cbg, guiding_text_record(1, {{'*', {'T', 0xA4}}}, {{'5', {'a', 0x9E, 'b'}, {7, 8}}}));
}

TEST(ChessbaseGuidingText, FormatsTwoAndThree) {
  const Bytes two = guiding_text_record(
      2, {{0, text_bytes("One")}, {'5', text_bytes("Eins")}},
      {{0, text_bytes("Para 1\rPara 2"), {1, 2, 3}}, {'5', text_bytes("Absatz"), {}}});
  const auto r2 = read_alone(two);
  ASSERT_TRUE(r2.is_ok()) << r2.status().message();
  ASSERT_EQ(r2->titles.size(), 2u);
  EXPECT_EQ(r2->titles[1].title, "Eins");
  ASSERT_EQ(r2->versions.size(), 2u);
  EXPECT_EQ(r2->versions[0].text, "Para 1\rPara 2");
  EXPECT_EQ(r2->versions[0].styles, (Bytes{1, 2, 3}));
  EXPECT_EQ(r2->versions[1].language, '5');

  const Bytes three = guiding_text_record(3, {}, {{0, text_bytes("<p>\xA3 5</p>"), {}}});
  const auto r3 = read_alone(three);
  ASSERT_TRUE(r3.is_ok()) << r3.status().message();
  EXPECT_TRUE(r3->html);
  // Figurine bytes are decoded inside HTML as well: 0xA3 becomes the queen, and the tags stay as
  // they are.
  EXPECT_EQ(r3->versions[0].text, "<p>\u2655 5</p>");
  EXPECT_TRUE(r3->versions[0].rich.empty());
  EXPECT_TRUE(r3->versions[0].styles.empty());

  // No 4 trailing bytes after the HTML: still accepted.
  Bytes cut = three;
  // The length word still claims these four bytes, so a length running past the file's end is no
  // error by itself.
  cut.resize(cut.size() - 4);
  EXPECT_TRUE(read_alone(cut).is_ok());
  // Shorter by one more: the HTML itself is cut.
  cut.pop_back();
  EXPECT_EQ(error_of(read_alone(cut)), "Guiding text: content 0 html truncated");

  // A record with no titles and no contents is valid, and html follows from the format alone.
  const auto empty = read_alone(guiding_text_record(3, {}, {}));
  ASSERT_TRUE(empty.is_ok());
  EXPECT_TRUE(empty->html);
  EXPECT_TRUE(empty->titles.empty());
  EXPECT_TRUE(empty->versions.empty());
}

TEST(ChessbaseGuidingText, StyleBlobIsCutAtTheRecordEnd) {
  Bytes cbg = guiding_text_record(1, {}, {{0, text_bytes("abc"), Bytes(4, 0x55)}});
  // Claim 10 more style bytes than the record holds.
  cbg[cbg.size() - 6] = 14;
  const auto r = read_alone(cbg);
  ASSERT_TRUE(r.is_ok()) << r.status().message();
  // A style length that is too big is trimmed to the four bytes present, whereas a text or title
  // that runs over is an error. The byte changed above is the low half of the length, which sits
  // before those four bytes.
  EXPECT_EQ(r->versions[0].styles, Bytes(4, 0x55));
}

TEST(ChessbaseGuidingText, RecordEndsAtTheNextRecordOrItsLength) {
  // The record has 8 header bytes, 4 + 5 for the title and 3 for the content header, 20 in all. A
  // limit 14 bytes in therefore leaves two of the five letters.
  const Bytes record = guiding_text_record(1, {{0, text_bytes("Title")}}, {});
  Bytes cbg = Bytes(3, 0xAA);
  cbg.insert(cbg.end(), record.begin(), record.end());
  cbg.insert(cbg.end(), 20, 0xBB);
  EXPECT_TRUE(cbh_text_record(cbg, 3, cbg.size()).is_ok());
  // The next record starting inside the title cuts it.
  EXPECT_EQ(error_of(cbh_text_record(cbg, 3, 3 + 14)), "Guiding text: title 0 string truncated");
  // A next record before this one leaves no room for the header.
  EXPECT_EQ(error_of(cbh_text_record(cbg, 3, 1)), "Guiding text: header truncated");
  // The record's own length counts as well.
  Bytes short_length = guiding_text_record(1, {{0, text_bytes("Title")}}, {}, 12);
  // 12 bytes cover the header and the title's head, so no letter lies inside the record although
  // the file holds them all.
  EXPECT_EQ(error_of(read_alone(short_length)), "Guiding text: title 0 string truncated");
}

// One bad record and the message it must give. The name field becomes part of the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct Damage {
  const char* name;
  Bytes record;
  uint64_t offset;
  const char* error;
};

class GuidingTextDamage : public testing::TestWithParam<Damage> {};

TEST_P(GuidingTextDamage, FailsWithItsText) {
  const Damage& d = GetParam();
  const auto r = cbh_text_record(d.record, d.offset, d.record.size());
  EXPECT_EQ(error_of(r), d.error);
}

// The record's first n bytes; its length word still claims the whole record, so the
// file's end is what cuts it.
Bytes cut(Bytes b, size_t n) {
  // Keep n within the record's size: resize would otherwise append zero bytes instead of cutting.
  b.resize(n);
  return b;
}

// Sizes in bytes: header 8, titles 4 + 1 = 5 and 4 + 3 = 7, content header 3, then the content
// with 4 for its head, 2 of text, 2 for the style length and 1 style. The cut points below are
// sums of these, so changing a letter here shifts them. For example, 8 + 5 + 3 leaves three of the
// four head bytes of the second title.
const Bytes kTwoTitles = guiding_text_record(1, {{0, text_bytes("A")}, {0, text_bytes("Bcd")}},
                                             {{0, text_bytes("xy"), {9}}});
// With no titles, the first content starts at 8 + 3 = 11.
const Bytes kFormatTwo = guiding_text_record(2, {}, {{0, text_bytes("xy"), {9}}});
const Bytes kFormatThree = guiding_text_record(3, {}, {{0, text_bytes("xy"), {}}});

// Three bytes cannot hold the length word, and offset 9 lies past an 8-byte file. NotAText also
// lacks a content header, yet the clear bit 31 is what gets reported, so that check comes first.
INSTANTIATE_TEST_SUITE_P(
    ChessbaseGuidingText, GuidingTextDamage,
    testing::Values(
        Damage{"OffsetOutOfBounds", Bytes{0x80, 0, 0}, 0, "CBG offset out of bounds"},
        Damage{"OffsetBeyondFile", Bytes(8, 0x80), 9, "CBG offset out of bounds"},
        Damage{"NotAText", Bytes{0x00, 0x00, 0x00, 0x10, 1, 0, 0, 0}, 0,
               "Not a guiding text entry (bit 31 not set)"},
        Damage{"HeaderTruncated", Bytes{0x80, 0, 0, 8, 1, 0, 0}, 0, "Guiding text: header truncated"},
        Damage{"UnknownFormat", Bytes{0x80, 0, 0, 8, 4, 0, 0, 0}, 0, "Guiding text: unknown format 4"},
        Damage{"FormatZero", Bytes{0x80, 0, 0, 8, 0, 0, 0, 0}, 0, "Guiding text: unknown format 0"},
        Damage{"SecondTitleHead", cut(kTwoTitles, 8 + 5 + 3), 0, "Guiding text: title 1 truncated"},
        Damage{"SecondTitleString", cut(kTwoTitles, 8 + 5 + 6), 0,
               "Guiding text: title 1 string truncated"},
        Damage{"ContentHeader", cut(kTwoTitles, 8 + 5 + 7 + 2), 0,
               "Guiding text: content header truncated"},
        Damage{"ContentHead", cut(kTwoTitles, 8 + 5 + 7 + 3 + 3), 0, "Guiding text: content 0 truncated"},
        Damage{"FormatOneText", cut(kTwoTitles, 8 + 5 + 7 + 3 + 5), 0,
               "Guiding text: content 0 text truncated"},
        Damage{"FormatOneStyleLength", cut(kTwoTitles, 8 + 5 + 7 + 3 + 7), 0,
               "Guiding text: content 0 fmt header truncated"},
        Damage{"FormatTwoSize", cut(kFormatTwo, 8 + 3 + 5), 0, "Guiding text: content 0 size truncated"},
        Damage{"FormatTwoText", cut(kFormatTwo, 8 + 3 + 7), 0, "Guiding text: content 0 text truncated"},
        Damage{"FormatTwoStyleLength", cut(kFormatTwo, 8 + 3 + 11), 0,
               "Guiding text: content 0 fmt header truncated"},
        Damage{"FormatThreeSize", cut(kFormatThree, 8 + 3 + 4), 0,
               "Guiding text: content 0 size truncated"}),
    [](const testing::TestParamInfo<Damage>& info) { return info.param.name; });

TEST(ChessbaseGuidingText, PlainTextParagraphs) {
  // Splits at \r, trims blanks and 0x04, and drops pieces left empty.
  EXPECT_EQ(plain_text_paragraphs("a\r\r b \x04"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(plain_text_paragraphs(""), std::vector<std::string>{});
  // A \n stays inside its paragraph, and E2 80 83, an em space, is trimmed like a plain one.
  EXPECT_EQ(plain_text_paragraphs("one\ntwo\r\xE2\x80\x83three\x04\r"),
            (std::vector<std::string>{"one\ntwo", "three"}));
}

}  // namespace
}  // namespace tavrik::chessbase
