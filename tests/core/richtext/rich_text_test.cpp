/*
 * Checks the conversion of styled text to Djot, from text bytes and a style blob to the whole
 * output string. The tests mostly declare numbered styles on a document's blob, add text,
 * paragraph ends and objects that refer to those styles, and compare the complete result, so
 * paragraph breaks and the final line feed are checked as well. One helper runs documents that
 * must convert; the other takes raw bytes, where a failure is an expected answer. One test calls
 * the character decoder directly.
 */
#include "richtext/rich_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/richtext/style_blob_writer.h"

namespace tavrik::richtext {
namespace {

using test::Bytes;
using test::RichDocument;
using test::StyleFields;

StyleFields sized(uint32_t size) { return StyleFields().set_size(size); }

// A failure is recorded without stopping the test, and its message comes back in angle brackets,
// so the caller's comparison fails too and shows the reason.
std::string convert(const RichDocument& doc, const TextTournament& t = {},
                    const texts::AssetContext& a = {}) {
  const Result<std::string> r = rich_text_to_djot(doc.text, doc.blob.bytes(), t, a);
  EXPECT_TRUE(r.is_ok()) << r.status().message();
  return r.is_ok() ? *r : "<" + r.status().message() + ">";
}

// Records no failure of its own, so a test can expect an error message as the result.
std::string convert_raw(const Bytes& text, const Bytes& blob) {
  const Result<std::string> r = rich_text_to_djot(text, blob, {}, {});
  return r.is_ok() ? *r : "<" + r.status().message() + ">";
}

TEST(RichText, Utf8RetryCountsCharacters) {
  // "Zürich" in UTF-8 is 7 bytes and 6 characters; the run covers 6.
  const Bytes text = {'Z', 0xC3, 0xBC, 'r', 'i', 'c', 'h'};
  test::StyleBlobWriter w;
  // The bytes are first read as Windows-1252, 7 characters, and a run of 6 leaves one uncovered.
  // That failure starts the second reading, as UTF-8, where 6 covers the text.
  w.style(1, {}).run(6, 1);
  EXPECT_EQ(convert_raw(text, w.bytes()), "Z\u00FCrich\n");
  // Read as Windows-1252 the same bytes need a run of 7.
  test::StyleBlobWriter seven;
  seven.style(1, {}).run(7, 1);
  EXPECT_EQ(convert_raw(text, seven.bytes()), "Z\u00C3\u00BCrich\n");
  // A retry that fails too gives the first message.
  test::StyleBlobWriter five;
  // 5 + 3 = 8 goes past the 7 characters of the first reading and past the 6 of the second.
  five.style(1, {}).run(5, 1).run(3, 1);
  EXPECT_EQ(convert_raw(text, five.bytes()), "<runs overshoot the text>");
}

TEST(RichText, AsciiWithWrongRunsIsNotRetried) {
  test::StyleBlobWriter w;
  // 3 + 3 = 6 goes past 4 characters. ASCII has the same count in both readings, so a second one
  // could not help.
  w.style(1, {}).run(3, 1).run(3, 1);
  EXPECT_EQ(convert_raw({'a', 'b', 'c', 'd'}, w.bytes()), "<runs overshoot the text>");
  EXPECT_EQ(convert_raw({'a'}, {1, 2, 3}), "<style blob truncated>");
}

TEST(RichText, Utf8RetryReadsStrayBytesAsWindows1252) {
  // 9 bytes become 6 characters: C3 BC is a whole sequence, 80 alone is the Windows-1252 euro
  // sign, E2 82 is cut off by the x and gives one character for each byte, and E2 82 AC is whole
  // again.
  EXPECT_EQ(utf8_or_windows1252_chars(Bytes{0xC3, 0xBC, 0x80, 0xE2, 0x82, 'x', 0xE2, 0x82, 0xAC}),
            U"\u00FC\u20AC\u00E2\u201Ax\u20AC");
}

TEST(RichText, EmptyTextIsOneLineFeed) {
  RichDocument doc;
  doc.blob.style(1, {});
  EXPECT_EQ(convert(doc), "\n");
}

TEST(RichText, HeadingBySize) {
  RichDocument doc;
  doc.blob.style(1, sized(28)).style(2, sized(20));
  // Size 20 covers more characters than 28 and so is the body size; 28 is the only larger size and
  // gets level 1.
  doc.add("Title", 1).paragraph_end(2).add("A sentence of twenty", 2);
  EXPECT_EQ(convert(doc), "# Title\n\nA sentence of twenty\n");
}

TEST(RichText, HeadingLevelsByRank) {
  RichDocument doc;
  doc.blob.style(1, sized(40)).style(2, sized(32)).style(3, sized(28)).style(4, sized(24)).style(5, sized(20));
  // The sizes above the body size 20 are ranked over the whole document: 40, 32, 28 and 24 get
  // levels 1, 2, 3 and 3, since the fourth rank stays at level 3. The last paragraph, at 40 again,
  // returns to level 1.
  doc.add("Forty", 1).paragraph_end(5).add("Thirtytwo", 2).paragraph_end(5).add("Twentyeight", 3).paragraph_end(5);
  doc.add("Twentyfour", 4).paragraph_end(5).add("Body text that is long enough to be the body", 5);
  doc.paragraph_end(5).add("Again", 1);
  EXPECT_EQ(convert(doc),
            "# Forty\n\n## Thirtytwo\n\n### Twentyeight\n\n### Twentyfour\n\n"
            "Body text that is long enough to be the body\n\n# Again\n");
}

TEST(RichText, HeadingNeedsEveryCharacterLarger) {
  RichDocument doc;
  doc.blob.style(1, sized(40)).style(2, sized(20)).style(3, {});
  // Blanks at 40 alone are no heading; a character at body size spoils one; a character
  // without size counts as body size; blanks and placeholders do not count.
  doc.add("   ", 1).paragraph_end(2).add("Big", 1).add("small", 2).paragraph_end(2);
  doc.add("Big", 1).add("x", 3).paragraph_end(2).add(" Big ", 1).add("\x04", 2).paragraph_end(2);
  // This paragraph makes 20 the body size: its 25 non-blank characters outweigh the 9 at size 40.
  doc.add("The body text of this document", 2);
  EXPECT_EQ(convert(doc), "[Big]{.large}small\n\n[Big]{.large}x\n\n# Big\n\nThe body text of this document\n");
}

TEST(RichText, BodySizeTieGoesToTheSmaller) {
  RichDocument doc;
  doc.blob.style(1, sized(30)).style(2, sized(20));
  // The paragraph end has size 30 too. It must not be counted, or five against four would make 30
  // the body size and the heading would be lost.
  doc.add("abcd", 1).paragraph_end(1).add("efgh", 2);
  // Body 20 (tie of four against four): the size-30 paragraph is a heading.
  EXPECT_EQ(convert(doc), "# abcd\n\nefgh\n");
}

TEST(RichText, BoldAndSizeClassesOutsideHeadings) {
  RichDocument doc;
  // Inside the heading neither bold nor the larger size leaves a mark. Elsewhere a run is compared
  // with the body size 20: 24 gives the large class and 16 the small one.
  doc.blob.style(1, sized(30).set_bold()).style(2, sized(20)).style(3, sized(24).set_bold()).style(4, sized(16));
  doc.add("Head", 1).paragraph_end(2).add("plain text here, ", 2).add("big", 3).add(" and ", 2).add("tiny", 4);
  EXPECT_EQ(convert(doc), "# Head\n\nplain text here, [*big*]{.large} and [tiny]{.small}\n");
}

TEST(RichText, Colours) {
  RichDocument doc;
  // The colour index goes before the RGB value: style 6 has both and takes its name from index 3.
  // Index 16 gives no colour and still keeps the RGB value out, while 0xFFFF lets it through. An
  // RGB value that matches a named colour gets the class, others the color attribute, and black
  // gives no span.
  doc.blob.style(1, {})
      .style(2, StyleFields().set_colour(12))
      .style(3, StyleFields().set_rgb(0x12, 0x34, 0x56))
      .style(4, StyleFields().set_rgb(255, 0, 0))
      .style(5, StyleFields().set_rgb(0, 0, 0))
      .style(6, StyleFields().set_colour(3).set_rgb(0x12, 0x34, 0x56))
      .style(7, StyleFields().set_colour(16).set_rgb(0x12, 0x34, 0x56))
      .style(8, StyleFields().set_colour(0xFFFF).set_rgb(0, 0, 255))
      .style(9, StyleFields().set_rgb(0xC0, 0xC0, 0xC0));
  doc.add("a", 2).add(" ", 1).add("b", 3).add(" ", 1).add("c", 4).add(" ", 1).add("d", 5).add(" ", 1);
  doc.add("e", 6).add(" ", 1).add("f", 7).add(" ", 1).add("g", 8).add(" ", 1).add("h", 9);
  EXPECT_EQ(convert(doc), "[a]{.red} [b]{color=\"#123456\"} [c]{.red} d [e]{.teal} f [g]{.blue} [h]{.silver}\n");
}

TEST(RichText, FontClasses) {
  RichDocument doc;
  // Case does not matter for Courier. Style 3 also begins with Figurine but must come out as mono,
  // so that name has to be told apart from the other figurine fonts; the shorter "Figur" matches
  // nothing.
  doc.blob.style(1, {})
      .style(2, StyleFields().set_font("Courier New"))
      .style(3, StyleFields().set_font("FigurineCrrB"))
      .style(4, StyleFields().set_font("FigurineSymbol T1"))
      .style(5, StyleFields().set_font("Figur"))
      .style(6, StyleFields().set_font("COURIER"))
      .style(7, StyleFields().set_font("Figurine"));
  doc.add("a", 2).add(" ", 1).add("b", 3).add(" ", 1).add("c", 4).add(" ", 1).add("d", 5).add(" ", 1);
  doc.add("e", 6).add(" ", 1).add("f", 7);
  EXPECT_EQ(convert(doc), "[a]{.mono} [b]{.mono} [c]{.figurine} d [e]{.mono} [f]{.figurine}\n");
}

TEST(RichText, FigurineFontReadsPiecesNextToNumbers) {
  // 0xA3 is a figurine queen; after a digit it is a pound sign in running text, but in a
  // figurine font the prose rule is off and it stays a piece.
  RichDocument doc;
  doc.blob.style(1, {}).style(2, StyleFields().set_font("FigurineSymbol T1"));
  // The knight 0xA4 stands before a square and is read as a piece even in the plain style. "f3" is
  // added separately because a hex escape would take f and 3 as further hex digits.
  doc.add("5\xA3", 1).add(" ", 1).add("5\xA3", 2).add(" \xA4", 1).add("f3", 1);
  EXPECT_EQ(convert(doc), "5\u00A3 [5\u2655]{.figurine} \u2658f3\n");
}

TEST(RichText, RunsSplitOnAnyDifference) {
  RichDocument doc;
  doc.blob.style(1, {}).style(2, StyleFields().set_underline()).style(3, {});
  doc.add("ab", 1).add("cd", 2).add("ef", 3).add("gh", 1);
  // Styles 1 and 3 are equal: one run across them.
  EXPECT_EQ(convert(doc), "ab[cd]{.underline}efgh\n");
  // An object between two equal characters splits them into two runs.
  RichDocument split;
  split.blob.style(1, StyleFields().set_bold());
  // Type 15 is a block of its own, so bold closes before it and opens again after it.
  split.add("a", 1).add_object(1, {{15, {}}}).add("b", 1);
  EXPECT_EQ(convert(split), "*a*\n\n***\n\n*b*\n");
  RichDocument inline_object;
  inline_object.blob.style(1, StyleFields().set_bold());
  // Type 99 shows nothing here, yet its placeholder still ends the run: two bold spans, not one.
  inline_object.add("a", 1).add_object(1, {{99, {}}}).add("b", 1);
  EXPECT_EQ(convert(inline_object), "*a**b*\n");
}

TEST(RichText, DiagramBetweenLettersMakesThreeBlocks) {
  RichDocument doc;
  doc.blob.style(1, StyleFields().set_alignment(2));
  // The diagram data without content shows the start position. Both halves of the divided
  // paragraph keep the alignment class; the diagram takes none.
  doc.add("A", 1).add_object(1, {{9, test::diagram_data({})}}).add("B", 1);
  EXPECT_EQ(convert(doc),
            "{.center}\nA\n\n``` fen\nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\n```\n\n{.center}\nB\n");
}

TEST(RichText, ParagraphClasses) {
  RichDocument doc;
  doc.blob.style(1, {}).style(2, StyleFields().set_alignment(1).set_indent(2)).style(3, StyleFields().set_indent(1));
  // The first paragraph sets the base indent. Indents 1 and 2 both lie above it and give the same
  // class; the amount is not kept.
  doc.add("body body body", 1).paragraph_end(1).add("right", 2).paragraph_end(1).add("x", 3).add("y", 2);
  // Only the paragraph's first character decides its classes.
  EXPECT_EQ(convert(doc), "body body body\n\n{.right .indent}\nright\n\n{.indent}\nxy\n");
}

TEST(RichText, BaseIndentIsTheMostFrequent) {
  RichDocument doc;
  doc.blob.style(1, StyleFields().set_indent(3)).style(2, StyleFields().set_indent(1)).style(3, StyleFields().set_indent(5));
  // Indent 3 covers the most characters and becomes the base, so 1 lies below it and gets no
  // class, and only 5 is marked.
  doc.add("mostly indented", 1).paragraph_end(2).add("less", 2).paragraph_end(2).add("more", 3);
  EXPECT_EQ(convert(doc), "mostly indented\n\nless\n\n{.indent}\nmore\n");
}

TEST(RichText, TrimmingReachesIntoRuns) {
  RichDocument doc;
  doc.blob.style(1, {}).style(2, StyleFields().set_bold()).style(3, StyleFields().set_colour(12));
  // Trimming at the start crosses two blank runs, one with a no-break space, and goes on into the
  // red run. Blanks at the inner edges move outside the markup: one after b and one before c make
  // the two between the spans.
  doc.add("  ", 1).add(" \xA0", 2).add("  a  b ", 3).add(" c ", 2).add("  ", 3).add("\t", 1);
  EXPECT_EQ(convert(doc), "[a  b]{.red}  *c*\n");
  // Blank paragraphs give no block; placeholders without objects disappear.
  RichDocument blank;
  blank.blob.style(1, {});
  blank.add(" \t", 1).paragraph_end(1).add("\x04", 1).paragraph_end(1).add("x", 1).paragraph_end(1);
  EXPECT_EQ(convert(blank), "x\n");
}

TEST(RichText, LinkStopsTrimming) {
  RichDocument doc;
  doc.blob.style(1, {});
  // The blank before the link is trimmed. The one after it stays, because the link already counts
  // as content.
  doc.add(" ", 1).add_object(1, {{12, test::u16_string("http://a")}}).add(" tail ", 1);
  EXPECT_EQ(convert(doc), "[http://a](http://a) tail\n");
}

TEST(RichText, OverrideStyles) {
  RichDocument doc;
  doc.blob.style(1, {}).override_style(StyleFields().set_bold());
  // Override 1 applies; override 2 does not exist, so the run's own style does.
  doc.add("a", 1, 1).add("b", 1, 2).add("c", 1);
  EXPECT_EQ(convert(doc), "*a*bc\n");
}

TEST(RichText, ParagraphEndsOnCarriageReturnOnly) {
  RichDocument doc;
  doc.blob.style(1, {});
  // The line feed turns into a blank inside the paragraph, and the empty paragraph between the two
  // ends gives no block. The dot after 1 is escaped, or Djot would read a list item.
  doc.add("one\ntwo", 1).paragraph_end(1).paragraph_end(1).add("1. e4", 1);
  EXPECT_EQ(convert(doc), "one two\n\n1\\. e4\n");
}

TEST(RichText, ObjectsAtTheirAnchorsOnly) {
  RichDocument doc;
  doc.blob.style(1, {});
  doc.add("x", 1);
  // An object whose anchor is not a placeholder, and one at anchor 0, are never shown.
  doc.blob.object(15, 1, {}).object(15, 0, {});
  // Anchors count from 1, so this placeholder is character 2 and neither object belongs to it.
  doc.add("\x04", 1);
  EXPECT_EQ(convert(doc), "x\n");
}

}  // namespace
}  // namespace tavrik::richtext
