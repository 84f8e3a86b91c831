// Whole documents rendered to djot and compared with hand-checked files in
// tests/data/richtext.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chess/board.h"
#include "richtext/rich_text.h"
#include "support/chessbase/cba_writer.h"
#include "support/chessbase/classic_game_writer.h"
#include "support/richtext/style_blob_writer.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace tavrik::richtext {
namespace {

using test::Bytes;
using test::RichDocument;
using test::StyleFields;
using test::TempDir;

// The path starts at the source tree named by TAVRIK_SOURCE_DIR, so the comparison works from
// whichever directory the test program is started in.
std::string expected_file(const std::string& name) {
  return test::read_file(std::string(TAVRIK_SOURCE_DIR) + "/tests/data/richtext/" + name);
}

// Style ids of the documents below.
enum : uint16_t { kBody = 1, kTitle, kBold, kRed, kTeal, kMono, kFigurine, kItalicBold, kSub, kSmall };

// Both documents use the same style set, and it is registered before a run names one of the ids.
void add_styles(RichDocument& doc) {
  doc.blob.style(kBody, StyleFields().set_font("Times New Roman").set_size(20))
      .style(kTitle, StyleFields().set_font("Arial").set_size(32).set_bold().set_alignment(2))
      .style(kBold, StyleFields().set_font("Times New Roman").set_size(20).set_bold())
      .style(kRed, StyleFields().set_font("Times New Roman").set_size(20).set_colour(12))
      .style(kTeal, StyleFields().set_font("Times New Roman").set_size(20).set_rgb(0x20, 0x80, 0x80).set_underline())
      .style(kMono, StyleFields().set_font("Courier New").set_size(20))
      .style(kFigurine, StyleFields().set_font("FigurineSymbol T1").set_size(20))
      .style(kItalicBold, StyleFields().set_font("Times New Roman").set_size(20).set_bold().set_italic())
      .style(kSub, StyleFields().set_font("Arial").set_size(24).set_indent(2))
      .style(kSmall, StyleFields().set_font("Times New Roman").set_size(14).set_indent(2));
}

// One document mixes styled runs, block objects and inline objects, so that spacing and paragraph
// borders between them are checked as well as each object by itself.
TEST(RichTextDocument, AnnotatedOpening) {
  TempDir folder("richtext-doc");
  // The name says .bmp but the bytes begin with the JPEG signature FF D8 FF. The copy is expected
  // as 7.jpg, so the extension has to come from the content.
  folder.write("db/7.bmp", {0xFF, 0xD8, 0xFF, 0xE0, 'J', 'F', 'I', 'F'});
  // The source folder comes first and the output folder second; the picture is later looked for in
  // "pictures" below the second one.
  texts::AssetContext assets{folder.file("db"), folder.file("out/assets/mydb"),
                             "../../assets/mydb/"};
  TextTournament tournament{"Spring Open", "Wijk aan Zee", 2024};

  // The builder keeps the text and the style blob in step, and rich_text_to_djot needs both, since
  // the runs say which characters have which style.
  RichDocument doc;
  add_styles(doc);
  doc.add("  The Najdorf: a short guide  ", kTitle).paragraph_end(kBody);
  doc.add("After ", kBody).add("1.e4 c5 2.Nf3 d6", kMono).add(" White has ", kBody).add("many", kBold);
  doc.add(" ways to go on; the ", kBody).add("critical", kRed).add(" one is ", kBody);
  // The figurine byte needs its own run because its meaning depends on the font. Joined with the
  // next text in one literal, "\xA4bd7" would also be read as a single hex escape, as b, d and 7
  // are hex digits.
  doc.add("the Open Sicilian", kTeal).add(". Black answers 5...a6 with ", kBody).add("\xA4", kFigurine);
  doc.add("bd7 ideas ", kBody).add("\x97", kBody).add(" see the diagram:", kBody).paragraph_end(kBody);
  test::DiagramFields diagram;
  diagram.placement = "rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R";
  diagram.size = 5;
  diagram.write_colours = true;
  diagram.write_arrows = true;
  // Squares count from zero up each file, 8 * file + rank: a6 is 5 and e4 is 35. The arrow ends
  // below use the same numbering.
  diagram.colours[8 * 0 + 5] = 1;  // a6 green
  diagram.colours[8 * 4 + 3] = 3;  // e4 red
  diagram.arrows = {{1, 8 * 2 + 2, 8 * 3 + 3}};  // c3d4, green
  doc.add("Position after 5...a6", kBody).add_object(kBody, {{9, test::diagram_data(diagram)}});
  doc.paragraph_end(kBody);
  doc.add("Main games", kSub).paragraph_end(kBody);
  test::GameFields reference;
  reference.white = "Fischer, Robert James";
  reference.black = "Spassky, Boris";
  reference.event = "World Championship";
  reference.site = "Reykjavik";
  // The code sits above the low seven bits and is offset by one: 192 is letter B (100 to 199) with
  // number 92, and the 3 does not affect it.
  reference.eco = 128 * (1 + 192) + 3;  // B92
  // The day takes the low five bits, the month the next four and the year the rest, so this is
  // 1972.07.11.
  reference.packed_date = 1972 * 512 + 7 * 32 + 11;
  reference.round = 1;
  reference.result = 0;
  reference.ply = 111;
  doc.add("1. ", kBody)
      .add_object(kBody, {{2, test::game_data(reference)}, {26, test::label_data("Game 1")}});
  doc.paragraph_end(kBody);
  test::GameFields quoted;
  // Kind 2 makes this a quotation, which carries its own moves instead of pointing to a game by
  // its players.
  quoted.kind = 2;
  quoted.moves = test::quotation_move_bytes({"e2e4", "c7c5", "g1f3", "d7d6"});
  doc.add("The moves so far: ", kBody).add_object(kBody, {{2, test::game_data(quoted)}});
  doc.paragraph_end(kBody);
  // The number is stored as text with blanks around it and must still find 7.bmp.
  doc.add("A photo of the board ", kSmall).add_object(kSmall, {{23, test::u16_string(" 7 ")}});
  // No file exists for number 8. The conversion must succeed all the same and leave no 8.bmp in
  // the output.
  doc.add(" and one that is missing ", kSmall).add_object(kSmall, {{23, test::u16_string("8")}});
  doc.paragraph_end(kBody);
  doc.add_object(kBody, {{15, {}}}).paragraph_end(kBody);
  // A player record is two length-prefixed strings in a row, first name and then last name.
  Bytes player = test::u16_string("Bobby");
  const Bytes last = test::u16_string("Fischer");
  player.insert(player.end(), last.begin(), last.end());
  doc.add("Read more about ", kBody).add_object(kBody, {{3, player}}).add(", the ", kBody);
  // This record has no data; its label and target come from the tournament passed to the
  // conversion.
  doc.add_object(kBody, {{4, {}}}).add(" and ", kBody);
  doc.add_object(kBody, {{12, test::u16_string("CB7.0 Link")},
                         {16, test::u16_string("https://example.org/najdorf (notes)")}});
  doc.add(".", kBody).paragraph_end(kBody);
  // The asterisks and brackets are plain text here, though djot would read them as markup.
  doc.add("Best ", kItalicBold).add("*results*: 2-0 [so far] ", kBody).add("\xA9 2024", kBody);

  const Result<std::string> djot = rich_text_to_djot(doc.text, doc.blob.bytes(), tournament, assets);
  ASSERT_TRUE(djot.is_ok()) << djot.status().message();
  EXPECT_EQ(*djot, expected_file("annotated_opening.djot"));
  EXPECT_EQ(test::read_bytes(folder.file("out/assets/mydb/pictures/7.jpg")),
            (Bytes{0xFF, 0xD8, 0xFF, 0xE0, 'J', 'F', 'I', 'F'}));
  EXPECT_FALSE(std::filesystem::exists(folder.file("out/assets/mydb/pictures/8.bmp")));
}

TEST(RichTextDocument, Utf8Text) {
  // Some texts carry UTF-8 although their format says one byte per character; the runs
  // count characters.
  RichDocument doc;
  add_styles(doc);
  // The bytes go in directly and the run is added by hand, because its length must be in
  // characters. Bytes of the form 10xxxxxx continue a character and are skipped: "Zürich 1953" has
  // 12 bytes but gives a run of 11.
  const auto add_utf8 = [&](std::string_view text, uint16_t style) {
    doc.text.insert(doc.text.end(), text.begin(), text.end());
    size_t chars = 0;
    for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    doc.blob.run(chars, style);
  };
  add_utf8("Z\u00FCrich 1953", kTitle);
  doc.paragraph_end(kBody);
  add_utf8("Bronstein\u2019s ideas: \u2658f3, then e4 \u2013 a classic. ", kBody);
  add_utf8("Sm\u00F6rg\u00E5s", kBold);
  // The document holds no objects, so an empty tournament and empty asset context are enough.
  const Result<std::string> djot = rich_text_to_djot(doc.text, doc.blob.bytes(), {}, {});
  ASSERT_TRUE(djot.is_ok()) << djot.status().message();
  EXPECT_EQ(*djot, expected_file("utf8_text.djot"));
}

}  // namespace
}  // namespace tavrik::richtext
