/*
 * Checks the reader of the binary style blob and its string helpers against bytes put together by
 * hand or by a writer. The blob is read front to back: a six-byte head with the object count, the
 * objects, the style count and styles, the runs, then overrides up to the end. Since each part
 * starts where the previous one stopped, damage up to the runs fails the whole blob, while damage
 * in the overrides only ends their list. The first tests fix the exact messages and the behaviour
 * at every cut; the later ones check the values read from single records and strings.
 */
#include "richtext/style_blob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/blob_strings.h"
#include "support/richtext/style_blob_writer.h"

namespace tavrik::richtext {
namespace {

using test::Bytes;
using test::StyleBlobWriter;
using test::StyleFields;

// The blob tests need the text only for its length, which the runs have to cover.
std::u32string chars(size_t n) { return std::u32string(n, U'x'); }

// Low byte first, as the blob stores its numbers: 300 becomes 44, 1.
Bytes le16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A style record with a raw property count and font-name size.
Bytes raw_record(uint32_t count, uint16_t font_size, std::string_view font) {
  Bytes out = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count >> 16),
               static_cast<uint8_t>(count >> 24)};
  // The size field is written as given, beside the true length of the name, so a test can make the
  // two disagree. A good record has the length plus two: 7 for "Arial".
  out = cat({out, le16(font_size), le16(static_cast<uint16_t>(font.size())), Bytes(font.begin(), font.end())});
  return out;
}

// One blob with its expected outcome. The name becomes part of the test's name, so it must be
// unique and made of letters, digits and underscores only.
struct MessageCase {
  const char* name;
  size_t text_length;
  Bytes blob;
  const char* message;  // nullptr: the blob reads
};

// GoogleTest finds this by argument lookup and prints the case name; without it a failure would
// show the struct as raw bytes.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class BlobMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(BlobMessage, IsExact) {
  const MessageCase& c = GetParam();
  const Result<StyleBlob> r = parse_style_blob(chars(c.text_length), c.blob);
  if (c.message == nullptr) {
    EXPECT_TRUE(r.is_ok()) << r.status().message();
  } else {
    ASSERT_FALSE(r.is_ok());
    EXPECT_EQ(r.status().message(), c.message);
  }
}

// Every run uses style 1, so the sum of the lengths alone decides whether the blob fits a text.
Bytes one_style_with_runs(std::initializer_list<uint16_t> lengths) {
  StyleBlobWriter w;
  w.style(1, {});
  for (const uint16_t n : lengths) w.run(n, 1);
  return w.bytes();
}

const StyleFields kPlain{};

// An object is its type, anchor, data length and data; a style is its id and record; a run is its
// length, style id and override number. Runs have no count of their own: reading stops once they
// cover the text. For 8 characters 3 + 5 fits, 3 + 6 = 9 overshoots, and 3 alone meets the end of
// the bytes. An empty text needs no run, so a stray byte after the styles does no harm. In a style
// record, a property count of 0 or 65 is refused at once, while 64 is accepted and then fails for
// lack of properties.
INSTANTIATE_TEST_SUITE_P(
    Messages, BlobMessage,
    testing::Values(
        MessageCase{"five_bytes", 0, Bytes(5, 0), "style blob truncated"},
        MessageCase{"six_bytes_no_style_count", 0, Bytes(6, 0), "style blob truncated"},
        MessageCase{"object_head_cut", 0, cat({{0, 0}, le16(1), {0, 0}, le16(9), le16(1)}), "style blob truncated"},
        MessageCase{"object_data_cut", 0, cat({{0, 0}, le16(1), {0, 0}, le16(9), le16(1), le16(4), {1, 2, 3}}),
                    "style blob truncated"},
        MessageCase{"style_count_zero_with_runs", 3, cat({Bytes(6, 0), le16(0), le16(3), le16(1), le16(0)}),
                    "no character styles"},
        MessageCase{"style_id_missing", 0, cat({Bytes(6, 0), le16(1)}), "style blob truncated"},
        MessageCase{"style_record_cut", 0, cat({Bytes(6, 0), le16(1), le16(1), {1, 0, 0}}), "style blob truncated"},
        MessageCase{"property_count_zero", 0, StyleBlobWriter().raw_style(1, raw_record(0, 7, "Arial")).bytes(),
                    "bad style record"},
        MessageCase{"property_count_65", 0, StyleBlobWriter().raw_style(1, raw_record(65, 7, "Arial")).bytes(),
                    "bad style record"},
        MessageCase{"property_count_64_reads_properties", 0,
                    StyleBlobWriter().raw_style(1, raw_record(64, 7, "Arial")).bytes(), "style blob truncated"},
        MessageCase{"font_size_not_length_plus_two", 0,
                    StyleBlobWriter().raw_style(1, raw_record(1, 6, "Arial")).bytes(), "bad style record"},
        MessageCase{"font_name_cut", 0, cat({Bytes(6, 0), le16(1), le16(1), {1, 0, 0, 0}, le16(7), le16(5), {'A', 'r', 'i'}}),
                    "style blob truncated"},
        MessageCase{"property_value_cut", 0,
                    cat({Bytes(6, 0), le16(1), le16(1), raw_record(2, 7, "Arial"), le16(4), le16(4), {20, 0}}),
                    "style blob truncated"},
        MessageCase{"runs_3_5_cover_8", 8, one_style_with_runs({3, 5}), nullptr},
        MessageCase{"runs_3_6_overshoot_8", 8, one_style_with_runs({3, 6}), "runs overshoot the text"},
        MessageCase{"runs_missing", 8, one_style_with_runs({3}), "style blob truncated"},
        MessageCase{"run_field_cut", 8, cat({one_style_with_runs({3}), le16(5), le16(1)}), "style blob truncated"},
        MessageCase{"empty_text_reads_no_run", 0, StyleBlobWriter().style(1, kPlain).tail({0xAB}).bytes(), nullptr},
        MessageCase{"unknown_style_7", 4,
                    StyleBlobWriter().style(1, kPlain).style(2, kPlain).run(2, 1).run(2, 7).bytes(),
                    "run uses unknown style 7"},
        MessageCase{"broken_override_dropped", 2,
                    StyleBlobWriter().style(1, kPlain).run(2, 1).override_style(kPlain).raw_override(raw_record(0, 7, "Arial")).bytes(),
                    nullptr}),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

// Every cut of a whole blob reads within its bytes: the cuts inside the objects, styles
// and runs fail as truncated, the cuts inside the overrides keep the overrides read so far.
TEST(StyleBlob, EveryCutStaysInsideTheBytes) {
  const StyleFields styled = StyleFields().set_bold().set_size(20).set_rgb(1, 2, 3).set_colour(4);
  StyleBlobWriter w;
  w.object(9, 1, Bytes(40, 7)).object(23, 2, test::u16_string("7")).style(1, styled).style(2, {});
  // 3 + 2 covers the 5 characters exactly, so the overrides begin right after the second run.
  w.run(3, 1).run(2, 2, 1);
  // Taken before any override is added, this size is the offset where the overrides start. A cut
  // exactly there is already a complete blob.
  const size_t before_overrides = w.bytes().size();
  w.override_style(styled).override_style({});
  const Bytes whole = w.bytes();
  for (size_t n = 0; n < whole.size(); ++n) {
    // Each cut gets a vector of its own, so the bytes behind it are not there to be read by
    // mistake.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    const Result<StyleBlob> r = parse_style_blob(chars(5), cut);
    if (n < before_overrides) {
      ASSERT_FALSE(r.is_ok()) << n;
      EXPECT_EQ(r.status().message(), "style blob truncated") << n;
    } else {
      ASSERT_TRUE(r.is_ok()) << n;
      // The whole blob is left out of the loop, so the second override is never complete here: the
      // list has none or one.
      EXPECT_LE(r->overrides.size(), 1u) << n;
    }
  }
  const Result<StyleBlob> r = parse_style_blob(chars(5), whole);
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r->overrides.size(), 2u);
}

// Counts are never trusted for sizes: a short blob claiming many objects or styles fails.
TEST(StyleBlob, LargeCountsInAShortBlob) {
  EXPECT_EQ(parse_style_blob(chars(0), cat({{0, 0}, le16(0xFFFF), {0, 0}})).status().message(),
            "style blob truncated");
  EXPECT_EQ(parse_style_blob(chars(0), cat({Bytes(6, 0), le16(0xFFFF), le16(1)})).status().message(),
            "style blob truncated");
  // Here the text length asks for too much: the single run covers 1 of 65535 characters and no
  // other follows.
  EXPECT_EQ(parse_style_blob(chars(0xFFFF), one_style_with_runs({1})).status().message(), "style blob truncated");
}

TEST(StyleBlob, ReadsObjectsStylesRunsAndOverrides) {
  const StyleFields bold = StyleFields().set_font("Times").set_bold().set_size(20);
  const StyleFields second =
      StyleFields().set_font("Courier New").set_italic().set_underline().set_alignment(2).set_indent(3).set_colour(12);
  const Bytes blob = StyleBlobWriter()
                         .object(9, 3, {1, 2, 3})
                         .object(16, 0, {})
                         .style(5, bold)
                         .style(6, second)
                         .style(5, second)  // a later style with the same id wins
                         .run(2, 5)
                         .run(3, 6, 1)
                         .override_style(bold)
                         .override_style(second)
                         .raw_override(raw_record(1, 9, "Bro"))
                         .bytes();
  const Result<StyleBlob> r = parse_style_blob(chars(5), blob);
  ASSERT_TRUE(r.is_ok()) << r.status().message();
  ASSERT_EQ(r->objects.size(), 2u);
  EXPECT_EQ(r->objects[0].type_code, 9);
  EXPECT_EQ(r->objects[0].anchor, 3);
  EXPECT_EQ(r->objects[0].data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(r->objects[1].data.empty());
  // Three style records but two ids, as id 5 occurs twice.
  ASSERT_EQ(r->char_styles.size(), 2u);
  const CharStyle& s5 = r->char_styles.at(5);
  EXPECT_EQ(s5.font, "Courier New");
  // The later record replaces the earlier one entirely; nothing of its bold or size is merged in.
  EXPECT_FALSE(s5.bold);
  EXPECT_TRUE(s5.italic);
  EXPECT_TRUE(s5.underline);
  EXPECT_EQ(s5.alignment, 2);
  EXPECT_EQ(s5.indent, 3);
  EXPECT_EQ(s5.colour_index, 12);
  ASSERT_EQ(r->runs.size(), 2u);
  // The blob stores only lengths. A run's start is the sum of the lengths before it, here 2.
  EXPECT_EQ(r->runs[1].start, 2u);
  EXPECT_EQ(r->runs[1].length, 3);
  EXPECT_EQ(r->runs[1].style_id, 6);
  EXPECT_EQ(r->runs[1].override, 1);
  // The third override claims a font size of 9 where "Bro" needs 3 + 2 = 5, so it is dropped and
  // the two before it stay.
  ASSERT_EQ(r->overrides.size(), 2u);
  EXPECT_TRUE(r->overrides[0].bold);
  EXPECT_EQ(r->overrides[0].size, 20u);
}

// Reads a record that holds the given properties in the given order, so a test can repeat a key
// and see what the later value does. The parser must also stop exactly at the record's end, since
// the next part of a blob is read from there. The checks are EXPECT because GoogleTest's ASSERT
// macros work only in functions that return void.
CharStyle style_with(std::vector<std::pair<uint16_t, Bytes>> props) {
  StyleFields fields;
  fields.extra = std::move(props);
  const Bytes record = test::char_style_record(fields);
  const Result<ParsedCharStyle> r = parse_char_style(record, 0);
  EXPECT_TRUE(r.is_ok());
  EXPECT_EQ(r->next, record.size());
  return r->style;
}

TEST(CharStyleRecord, PropertiesByKey) {
  const std::array<uint8_t, 3> rgb = {0x80, 0x40, 0xFF};
  // The colour value is six bytes, two for each channel, and the second of each pair is the one
  // used: 80, 40 and FF.
  EXPECT_EQ(style_with({{9, {0x00, 0x80, 0x00, 0x40, 0x00, 0xFF}}}).rgb, rgb);
  // Values of other lengths leave the colour as it was.
  EXPECT_EQ(style_with({{9, {0x00, 0x80, 0x00, 0x40, 0x00, 0xFF}}, {9, {1, 2, 3, 4, 5}}, {9, Bytes(7, 9)}}).rgb, rgb);
  // With no good value before it, a colour of the wrong length leaves the field without a value.
  EXPECT_FALSE(style_with({{9, {1, 2, 3, 4, 5}}}).rgb);
  // A short size value after a good one makes the size absent again.
  EXPECT_FALSE(style_with({{4, {20, 0, 0, 0}}, {4, {20, 0}}}).size);
  // Four bytes, low byte first: 20 + 1 * 256 = 276.
  EXPECT_EQ(style_with({{4, {20, 1, 0, 0}}}).size, 276u);
  // Flags: the first byte counts; an empty value is false.
  EXPECT_TRUE(style_with({{1, {0, 1}}, {1, {2}}}).bold);
  EXPECT_FALSE(style_with({{1, {1}}, {1, {}}}).bold);
  EXPECT_FALSE(style_with({{2, {0, 1}}}).italic);
  // Short numbers read as 0; unknown keys are skipped.
  EXPECT_EQ(style_with({{5, {1}}, {6, {7, 0}}, {8, {1, 2, 3}}, {300, {}}}).alignment, 0);
  // 7 + 1 * 256 = 263, so the second byte counts.
  EXPECT_EQ(style_with({{6, {7, 1}}}).indent, 263);
  // Only the first two bytes form the number; the 99 behind them is ignored.
  EXPECT_EQ(style_with({{7, {15, 0, 99}}}).colour_index, 15);
}

TEST(CharStyleRecord, FontNameIsLatin1) {
  const StyleFields fields = StyleFields().set_font("Fig\xE9");
  const Bytes record = test::char_style_record(fields);
  const Result<ParsedCharStyle> r = parse_char_style(record, 0);
  ASSERT_TRUE(r.is_ok());
  // The single byte 0xE9 becomes the character U+00E9, which takes two bytes in the UTF-8 result.
  EXPECT_EQ(r->style.font, "Fig\u00E9");
}

TEST(BlobStrings, U8StringSkipsAByteThatMayLiePastTheEnd) {
  const Bytes bytes = {0x03, 'A', 'B', 'C'};
  const auto s = read_u8_string(bytes, 0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text, "ABC");
  // One length byte, three characters and one skipped byte make 5, although there are only 4
  // bytes. The offset may therefore lie past the end, and the next read has to check it before
  // use.
  EXPECT_EQ(s->next, 5u);
  // A read that starts where the skipped byte would be finds nothing.
  EXPECT_FALSE(read_u8_string(bytes, s->next));
  EXPECT_FALSE(read_u8_string(bytes, 4));
  // A length of 4 with three bytes left gives nothing, not a shortened string.
  EXPECT_FALSE(read_u8_string(Bytes{0x04, 'A', 'B', 'C'}, 0));
}

TEST(BlobStrings, U16String) {
  // A two-byte length of 2, then the euro sign and e acute in Windows-1252. The last byte is left
  // over for the reads below.
  const Bytes bytes = {0x02, 0x00, 0x80, 0xE9, 0x01};
  const auto s = read_u16_string(bytes, 0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text, "\u20AC\u00E9");
  EXPECT_EQ(s->next, 4u);
  // One byte is left at offset 4, too few for a length.
  EXPECT_FALSE(read_u16_string(bytes, 4));
  EXPECT_FALSE(read_u16_string(Bytes{0x03, 0x00, 'a', 'b'}, 0));
  // A start far beyond the end must be refused before anything is read.
  EXPECT_FALSE(read_u16_string(bytes, 99));
}

TEST(BlobStrings, ObjectNameIsTheThirdOfThreeStrings) {
  // Two bytes lie between the second and the third string and have to be stepped over.
  const Bytes three = cat(
      {test::u16_string("one"), test::u16_string("two"), {0xAA, 0xBB}, test::u16_string("three")});
  EXPECT_EQ(read_object_name(three, "first", 0), "three");
  // The data ends after those two bytes, so there is no third string and the name passed in is
  // returned.
  const Bytes two = cat({test::u16_string("one"), test::u16_string("two"), {0xAA, 0xBB}});
  EXPECT_EQ(read_object_name(two, "first", 0), "first");
  EXPECT_EQ(read_object_name({}, "first", 0), "first");
}

TEST(BlobStrings, Windows1252Rule) {
  EXPECT_EQ(windows1252_text(Bytes{0x80}), "\u20AC");
  // Windows-1252 assigns no character to 0x81; the byte keeps its own value as the code point.
  EXPECT_EQ(windows1252_text(Bytes{0x81}), "\u0081");
  EXPECT_EQ(windows1252_text(Bytes{0xE9}), "\u00E9");
  EXPECT_EQ(windows1252_text(Bytes{0x9F, 0x41}), "\u0178A");
}

}  // namespace
}  // namespace tavrik::richtext
