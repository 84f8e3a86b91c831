/*
 * Checks the text that the djot renderer writes for small hand-built trees of blocks and inlines.
 * A table of paragraphs covers the escape rules, and separate tests cover blocks, diagrams, inline
 * nodes, link destinations and attributes. Rendering a document or a list of inlines first merges
 * adjacent plain text, since the escape rules look at neighbouring characters; a further test
 * checks that merge on its own. The expected strings are exact, including blank lines between
 * blocks and the final newline.
 */
#include "richtext/djot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrik::richtext {
namespace {

TextInline plain(std::string text) { return {TextInline::Plain{std::move(text)}}; }

// With no classes the paragraph is written without an attribute line, so most cases can compare
// the text alone.
TextBlock paragraph(InlineList inlines, ClassList classes = {}) {
  return {TextBlock::Paragraph{std::move(classes), std::move(inlines)}};
}

struct EscapeCase {
  const char* name;
  const char* text;
  const char* djot;
};

// GoogleTest finds this overload through the namespace of the type and prints the case name on
// failure; without it the struct would be shown as raw bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

// Each text as the only paragraph of a document: the block-start escape and the inline
// escapes together.
class DjotEscape : public testing::TestWithParam<EscapeCase> {};

// The expected text is given without the newline that ends a rendered document, so it is added
// here.
TEST_P(DjotEscape, Paragraph) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(render_djot({paragraph({plain(c.text)})}), std::string(c.djot) + "\n");
}

// A block-start escape is needed only where the text would otherwise open a list, heading, quote
// or similar: "1. e4" is escaped, "1.e4" and "3.5" are not. In a run of hyphens each second one is
// escaped, so four become plain, escaped, plain, escaped. A colon is escaped when only symbol
// characters, or nothing, stand between it and a later colon: in "a:b:c" the first qualifies and
// the second has no partner, while the dot in "a:b.c:" breaks the pair.
INSTANTIATE_TEST_SUITE_P(
    Escapes, DjotEscape,
    testing::Values(
        // block starts
        EscapeCase{"ordered_period", "1. e4", "1\\. e4"},
        EscapeCase{"ordered_paren", "12) Nf3", "12\\) Nf3"},
        EscapeCase{"letter_paren_at_end", "b)", "b\\)"},
        EscapeCase{"ordered_nbsp", "1.\u00A0e4", "1\\.\u00A0e4"},
        EscapeCase{"decimal_stays", "3.5", "3.5"},
        EscapeCase{"no_space_after_period", "1.e4", "1.e4"},
        EscapeCase{"bullet_hyphen", "- x", "\\- x"},
        EscapeCase{"bullet_hyphen_tab", "-\tx", "\\-\tx"},
        EscapeCase{"negative_number_stays", "-5", "-5"},
        EscapeCase{"lone_plus", "+", "\\+"},
        EscapeCase{"lone_hyphen", "-", "\\-"},
        EscapeCase{"plus_space", "+ x", "\\+ x"},
        EscapeCase{"heading_mark", "# x", "\\# x"},
        EscapeCase{"quote_mark", "> x", "\\> x"},
        EscapeCase{"open_paren", "(a)", "\\(a)"},
        EscapeCase{"colon", ":x", "\\:x"},
        EscapeCase{"leading_blanks_kept", "  1. e4", "  1\\. e4"},
        EscapeCase{"leading_tab_kept", "\t# x", "\t\\# x"},
        EscapeCase{"blank_only", "   ", "   "},
        // inline
        EscapeCase{"asterisk", "a*b", "a\\*b"},
        EscapeCase{"every_marker", "!$*<[]^_{|}~\\`", "\\!\\$\\*\\<\\[\\]\\^\\_\\{\\|\\}\\~\\\\\\`"},
        EscapeCase{"plain_signs_stay", "a>b #c (d) e+f & g' \"h\" @ % ?", "a>b #c (d) e+f & g' \"h\" @ % ?"},
        EscapeCase{"double_hyphen", "1--2", "1-\\-2"},
        EscapeCase{"triple_hyphen", "a---b", "a-\\--b"},
        EscapeCase{"four_hyphens", "a----b", "a-\\--\\-b"},
        EscapeCase{"symbol", "x :smile: y", "x \\:smile: y"},
        EscapeCase{"symbol_chars", "x :a+b-c_9: y", "x \\:a+b-c\\_9: y"},
        EscapeCase{"two_colons", "x :: y", "x \\:: y"},
        EscapeCase{"colons_chain", "a:b:c", "a\\:b:c"},
        EscapeCase{"clock_stays", "10:30", "10:30"},
        EscapeCase{"colon_blank_colon", "a: b:", "a: b:"},
        EscapeCase{"colon_dot_colon", "a:b.c:", "a:b.c:"},
        EscapeCase{"colon_last", "a:", "a:"},
        EscapeCase{"line_feed_blank", "a\nb\rc", "a b c"},
        EscapeCase{"non_ascii_stays", "K\u00F6nig \u2654", "K\u00F6nig \u2654"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(Djot, Blocks) {
  // A document without blocks still ends in a newline.
  EXPECT_EQ(render_djot({}), "\n");
  EXPECT_EQ(render_djot({paragraph({plain("one")}), paragraph({plain("two")})}), "one\n\ntwo\n");
  EXPECT_EQ(render_djot({TextBlock{TextBlock::ThematicBreak{}}}), "***\n");
  // Classes go on an attribute line of their own before the block, and the level gives the number
  // of heading marks.
  EXPECT_EQ(render_djot({TextBlock{TextBlock::Heading{{"center"}, {plain("Title")}, 2}}}), "{.center}\n## Title\n");
  // Headings are not escaped at their start.
  EXPECT_EQ(render_djot({TextBlock{TextBlock::Heading{{}, {plain("1. e4")}, 1}}}), "# 1. e4\n");
  EXPECT_EQ(render_djot({paragraph({plain("x")}, {"right", "indent"})}), "{.right .indent}\nx\n");
  // The attribute line does not change the block start: the text after it is still escaped as the
  // beginning of a paragraph.
  EXPECT_EQ(render_djot({paragraph({plain("1. e4")}, {"center"})}), "{.center}\n1\\. e4\n");
}

TEST(Djot, FenDiagrams) {
  // The strings after the placement are the square marks and the arrows, and the flag selects the
  // large class. An empty string leaves out its attribute.
  EXPECT_EQ(render_djot({TextBlock{TextBlock::FenDiagram{"8/8/8/8/8/8/8/K6k", "Ga1", "", true}}}),
            "{.large csl=\"Ga1\"}\n``` fen\n8/8/8/8/8/8/8/K6k\n```\n");
  EXPECT_EQ(render_djot({TextBlock{TextBlock::FenDiagram{"8/8/8/8/8/8/8/K6k", "", "Ge2e4 Ra1h8", false}}}),
            "{cal=\"Ge2e4 Ra1h8\"}\n``` fen\n8/8/8/8/8/8/8/K6k\n```\n");
  // With no marks, no arrows and the normal size there is nothing to put in braces, so the whole
  // attribute line is left out.
  EXPECT_EQ(render_djot({TextBlock{TextBlock::FenDiagram{"8/8/8/8/8/8/8/K6k", "", "", false}},
                         paragraph({plain("after")})}),
            "``` fen\n8/8/8/8/8/8/8/K6k\n```\n\nafter\n");
}

TEST(Djot, Inlines) {
  // Djot does not open or close emphasis next to a blank, so outer blanks are moved outside the
  // markers.
  EXPECT_EQ(render_djot_inline({TextInline::Strong{{plain(" bold ")}}}), " *bold* ");
  EXPECT_EQ(render_djot_inline({TextInline::Emphasis{{plain("it")}}}), "_it_");
  EXPECT_EQ(render_djot_inline({TextInline::Strong{{TextInline{TextInline::Emphasis{{plain("both")}}}}}}),
            "*_both_*");
  // A span that holds only blanks loses its class, because nothing remains to wrap once the blanks
  // are moved out.
  EXPECT_EQ(render_djot_inline({TextInline::Span{{"red"}, {plain("   ")}, std::nullopt}}), "   ");
  // Bare markers around nothing would be read as literal text, so an empty node gives no output.
  EXPECT_EQ(render_djot_inline({TextInline::Strong{{}}}), "");
  EXPECT_EQ(render_djot_inline({TextInline::Span{{"red", "underline"}, {plain("text")}, std::nullopt}}),
            "[text]{.red .underline}");
  EXPECT_EQ(render_djot_inline({TextInline::Span{{}, {plain("text")}, "#123456"}}), "[text]{color=\"#123456\"}");
  // Three rules meet here: blanks go outside the brackets, the underscore inside is escaped, and
  // the colour follows the classes.
  EXPECT_EQ(render_djot_inline({TextInline::Span{{"mono"}, {plain(" a_b ")}, "#0a0b0c"}}),
            " [a\\_b]{.mono color=\"#0a0b0c\"} ");
  EXPECT_EQ(render_djot_inline({TextInline::Hyperlink{"a b(c)", {plain("x")}}}), "[x](a%20b%28c%29)");
  EXPECT_EQ(render_djot_inline({TextInline::Image{"../../assets/db/pictures/7.jpg"}}),
            "![](../../assets/db/pictures/7.jpg)");
  // The fence must be longer than the backtick run inside: the text holds a run of one, so two are
  // used.
  EXPECT_EQ(render_djot_inline({TextInline::ChessSpan{"x`y"}}), "``x`y``{.chess}");
  EXPECT_EQ(render_djot_inline({TextInline::ChessSpan{"a``b`"}}), "```a``b````{.chess}");
  // Without backticks a fence of one is enough, and the brackets and asterisk stay unescaped
  // because the content is verbatim.
  EXPECT_EQ(render_djot_inline({TextInline::ChessSpan{"[%game 1. e4 *]"}}), "`[%game 1. e4 *]`{.chess}");
}

TEST(Djot, AdjacentPlainTextEscapesAsOne) {
  // The hyphen and colon rules look across node boundaries once the nodes are merged.
  EXPECT_EQ(render_djot_inlines({plain("1-"), plain("-2")}), "1-\\-2");
  EXPECT_EQ(render_djot_inlines({plain("x :smi"), plain("le: y")}), "x \\:smile: y");
  // Neither node looks like a list marker alone; only the merged "1. e4" does, so render_djot has
  // to merge before it escapes the block start.
  EXPECT_EQ(render_djot({paragraph({plain("1"), plain(". e4")})}), "1\\. e4\n");
  // A node between them keeps them apart.
  EXPECT_EQ(render_djot_inlines({plain("1-"), TextInline{TextInline::Image{"p"}}, plain("-2")}), "1-![](p)-2");
}

// Merging also goes down into the children of strong text and links, while those nodes themselves
// keep the text on either side apart.
TEST(Djot, MergeAdjacentText) {
  const InlineList merged = merge_adjacent_text(
      {plain("a"), plain("b"), TextInline{TextInline::Strong{{plain("c"), plain("d")}}}, plain("e"),
       TextInline{TextInline::Hyperlink{"u", {plain("f"), plain("g")}}}, plain("h"), plain("i")});
  // Seven nodes become five: "ab", the strong node, "e", the link and "hi". The size is asserted
  // because the lines below index into the list.
  ASSERT_EQ(merged.size(), 5u);
  EXPECT_EQ(std::get<TextInline::Plain>(merged[0].value).text, "ab");
  const auto& strong = std::get<TextInline::Strong>(merged[1].value);
  ASSERT_EQ(strong.children.size(), 1u);
  EXPECT_EQ(std::get<TextInline::Plain>(strong.children[0].value).text, "cd");
  EXPECT_EQ(std::get<TextInline::Plain>(merged[2].value).text, "e");
  const auto& link = std::get<TextInline::Hyperlink>(merged[3].value);
  EXPECT_EQ(link.url, "u");
  ASSERT_EQ(link.children.size(), 1u);
  EXPECT_EQ(std::get<TextInline::Plain>(merged[4].value).text, "hi");
}

TEST(Djot, WrapDelimited) {
  EXPECT_EQ(wrap_delimited("", "*", "*"), "");
  // A no-break space counts as a blank, so this text has nothing to wrap and comes back unchanged.
  EXPECT_EQ(wrap_delimited(" \u00A0 ", "*", "*"), " \u00A0 ");
  // The ideographic space and the tab move outside the markers; the blank between the letters
  // stays inside.
  EXPECT_EQ(wrap_delimited("\u3000a b\t", "_", "_"), "\u3000_a b_\t");
  EXPECT_EQ(wrap_delimited("x", "[", "]{.red}"), "[x]{.red}");
}

TEST(Djot, LinkDestinations) {
  EXPECT_EQ(escape_link_destination("a b(c)"), "a%20b%28c%29");
  // Blanks beyond ASCII are encoded byte by byte from their UTF-8 form: U+00A0 is C2 A0 and gives
  // %C2%A0.
  EXPECT_EQ(escape_link_destination("a\u00A0b\tc\u3000"), "a%C2%A0b%09c%E3%80%80");
  EXPECT_EQ(escape_link_destination("kesvi:player?first=Ann"), "kesvi:player?first=Ann");
  // Square brackets and letters beyond ASCII need no encoding inside the parentheses.
  EXPECT_EQ(escape_link_destination("\u00E9[x]"), "\u00E9[x]");
}

// A URL from the input that ends in a backslash would escape the link's closing
// parenthesis, and everything after it would be read as part of the link.
TEST(Djot, BackslashInLinkDestinationIsEncoded) {
  EXPECT_EQ(escape_link_destination("http://x/\\"), "http://x/%5C");
  EXPECT_EQ(render_djot({paragraph({TextInline{TextInline::Hyperlink{"c:\\dir\\", {plain("d")}}}, plain(" after")})}),
            "[d](c:%5Cdir%5C) after\n");
  EXPECT_EQ(render_djot_inline({TextInline::Image{"a\\"}}), "![](a%5C)");
}

TEST(Djot, AttributesAreWrittenAsGiven) {
  // Classes come first, then the pairs in the order given.
  EXPECT_EQ(djot_attributes({"a", "b"}, {{"k", "v"}, {"x", "y z"}}), "{.a .b k=\"v\" x=\"y z\"}");
  // Empty input still gives a pair of braces, so a caller that wants no attributes must not call
  // this.
  EXPECT_EQ(djot_attributes({}, {}), "{}");
}

}  // namespace
}  // namespace tavrik::richtext
