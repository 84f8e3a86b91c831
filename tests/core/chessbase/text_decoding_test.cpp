/*
 * Checks how text bytes become UTF-8. Single bytes and private-use characters stand for pieces and
 * symbols, and the options decide whether a piece comes out as a letter or a figurine and whether
 * the text counts as prose. The tests go from the table-driven byte decoder to decode_cb_text,
 * decode_nul_field and decode_with_diagrams, whose results depend on whether the input is valid
 * UTF-8.
 */
#include "chessbase/text_decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrik::chessbase {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// running_text marks prose, where an ambiguous sign such as 0xA7 stays a section sign; outside it
// the same byte is a pawn.
constexpr CbTextOptions kLetters{.piece_letters = true, .running_text = false};
constexpr CbTextOptions kFigurines{.piece_letters = false, .running_text = false};
constexpr CbTextOptions kProse{.piece_letters = false, .running_text = true};
constexpr CbTextOptions kProseLetters{.piece_letters = true, .running_text = true};

struct LegacyCase {
  const char* name;
  Bytes in;
  CbTextOptions options;
  std::string out;
};

class LegacyText : public testing::TestWithParam<LegacyCase> {};

TEST_P(LegacyText, DecodesExactly) {
  const LegacyCase& c = GetParam();
  EXPECT_EQ(decode_legacy_text(c.in, c.options), c.out);
}

// 0xA3 is the hard case, pound or queen by its neighbours: before 25 it is a pound, but before 1e2
// or 1xe2 the digit is a rank and it is a queen. After a number, prose gives a pound unless a
// capture follows.
INSTANTIATE_TEST_SUITE_P(
    ChessbaseTextDecoding, LegacyText,
    testing::Values(
        LegacyCase{"KnightLetter", {0xA4, 'f', '3'}, kLetters, "Nf3"},
        LegacyCase{"KnightFigurine", {0xA4, 'f', '3'}, kFigurines, "\u2658f3"},
        LegacyCase{"PoundAfterDigitAtEndInProse", {'5', 0xA3}, kProse, "5\u00A3"},
        LegacyCase{"QueenAfterDigitOutsideProse", {'5', 0xA3}, kLetters, "5Q"},
        LegacyCase{"PoundBeforeNumber", {0xA3, '2', '5'}, kLetters, "\u00A325"},
        LegacyCase{"QueenWithRankHint", {0xA3, '1', 'e', '2'}, kLetters, "Q1e2"},
        LegacyCase{"QueenWithRankHintCapture", {0xA3, '1', 'x', 'e', '2'}, kLetters, "Q1xe2"},
        LegacyCase{"QueenCapturesAfterNumberInProse", {'3', ' ', 0xA3, 'x', 'e', '2'},
                   kProseLetters, "3 Qxe2"},
        LegacyCase{"PoundAfterSpacedNumberInProse", {'3', ' ', 0xA3, 'a', 'b'}, kProse,
                   "3 \u00A3ab"},
        LegacyCase{"SectionSignInProse", {0xA7, 'e', '4'}, kProseLetters, "\u00A7e4"},
        LegacyCase{"PawnOutsideProse", {0xA7, 'e', '4'}, kLetters, "Pe4"},
        LegacyCase{"KeptSignsInProse", {0xB0, 0xF7, 0xDE}, kProse, "\u00B0\u00F7\u00DE"},
        LegacyCase{"SymbolsOutsideProse", {0xB0, 0xF7, 0xDE}, kFigurines,
                   "\u221E=\u221E\u25CB\u25CB"},
        LegacyCase{"PlusNotZCaron", {0x8E}, kFigurines, "+"},
        LegacyCase{"EuroFromWindows1252", {0x80}, kFigurines, "\u20AC"},
        LegacyCase{"Latin1Letters", {'M', 0xFC, 'l', 'l', 'e', 'r'}, kLetters, "M\u00FCller"},
        LegacyCase{"AllFigurinesAsLetters", {0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}, kLetters,
                   "KQNBRP"}),
    [](const testing::TestParamInfo<LegacyCase>& info) { return info.param.name; });

TEST(ChessbaseTextDecoding, SymbolTableHasItsTwentyEightEntries) {
  int count = 0;
  for (int v = 0; v < 256; ++v) count += symbol_for_byte(static_cast<uint8_t>(v)).has_value();
  EXPECT_EQ(count, 28);
  EXPECT_EQ(symbol_for_byte(0xA9), "\u221E=");
  EXPECT_EQ(symbol_for_byte(0x41), std::nullopt);
}

TEST(ChessbaseTextDecoding, PrivateUseGlyphs) {
  // U+E006 and U+E100 have no text and vanish; U+F900 lies past the private use area, which ends
  // at U+F8FF, and is left alone.
  EXPECT_EQ(map_private_use_glyphs("a\uE006b", kLetters), "ab");
  EXPECT_EQ(map_private_use_glyphs("x\uE100y", kLetters), "xy");
  EXPECT_EQ(map_private_use_glyphs("x\uF900y", kLetters), "x\uF900y");
  // The piece rows run king, queen, rook, bishop, knight, pawn.
  EXPECT_EQ(map_private_use_glyphs("\uE024\uE025\uE026\uE027\uE028\uE029", kLetters),
            "KQRBNP");
  EXPECT_EQ(map_private_use_glyphs("\uE028f3", kFigurines), "\u2658f3");
  EXPECT_EQ(map_private_use_glyphs("\uE005 \uE00A \uE02F", kFigurines), "[%diag] \u00B1 \u2A72");
}

TEST(ChessbaseTextDecoding, FigurinePassOnUtf8) {
  // U+00A4 has the code point of byte 0xA4 and is treated like that byte, while U+00B1 passes
  // through.
  EXPECT_EQ(figurine_pass("\u00A4f3 \u00B1", kLetters), "Nf3 \u00B1");
  EXPECT_EQ(figurine_pass("5\u00A3", kProse), "5\u00A3");
  EXPECT_EQ(figurine_pass("\u00B0", kFigurines), "\u221E=");
  EXPECT_EQ(figurine_pass("\u00B0", kProse), "\u00B0");
}

TEST(ChessbaseTextDecoding, CbTextChoosesTheEncoding) {
  // C2 A4 is valid UTF-8; the lone A4 in the next case is not, so it is read as a single byte.
  // Both give the same result.
  EXPECT_EQ(decode_cb_text(bytes_of("\u00A4f3")), "Nf3");      // UTF-8
  EXPECT_EQ(decode_cb_text(Bytes{0xA4, 'f', '3'}), "Nf3");     // single byte
  EXPECT_EQ(decode_cb_text(bytes_of("\uE028c6")), "Nc6");
  EXPECT_EQ(decode_cb_text(Bytes{}), "");
}

TEST(ChessbaseTextDecoding, NulFields) {
  EXPECT_EQ(decode_nul_field(Bytes{'S', 'm', 'i', 't', 'h', 0, 0, 0, 0}, false), "Smith");
  // As valid UTF-8 this loses its trailing NUL but keeps the inner one; the length 3 is needed
  // because std::string would otherwise stop at the NUL.
  EXPECT_EQ(decode_nul_field(Bytes{'A', 0, 'B', 0}, false), std::string("A\0B", 3));
  // Single-byte text is cut at its first NUL; figurines stay figurines.
  EXPECT_EQ(decode_nul_field(Bytes{0xA4, 'f', '3', 0, 0xFF, 'x'}, false), "\u2658f3");
}

TEST(ChessbaseTextDecoding, DiagramMarks) {
  EXPECT_EQ(decode_with_diagrams(Bytes{'T', 'e', 'x', 't', 0x9E, ' ', 'm', 'o', 'r', 'e'}, false),
            "Text[%diag] more");
  EXPECT_EQ(decode_with_diagrams(Bytes{0x9E}, false), "[%diag]");
  EXPECT_EQ(decode_with_diagrams(Bytes{'a', 'b', 0x9E, 0x9E}, false), "ab[%diag][%diag]");
  // Trimmed at both ends once marks were split out.
  EXPECT_EQ(decode_with_diagrams(Bytes{' ', 'a', 0x9E, ' ', '\r'}, false), "a[%diag]");
  // Inside valid UTF-8 the byte belongs to a character (U+079E).
  EXPECT_EQ(decode_with_diagrams(bytes_of("\u079E"), false), "\u079E");
  // Without a mark nothing is trimmed.
  EXPECT_EQ(decode_with_diagrams(bytes_of(" a "), false), " a ");
}

}  // namespace
}  // namespace tavrik::chessbase
