// Writes seed inputs for the rich-text fuzz targets with the test-side blob writer:
//   richtext_seeds <corpus-root>  (creates blob/ and djot/ below it; fuzz/run.sh calls it)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/chessbase/cba_writer.h"
#include "support/richtext/style_blob_writer.h"

using namespace tavrik::test;

namespace {

// Both fuzz targets take the first two bytes as a little-endian length, so a text of 300 bytes
// gets the head 44, 1 (300 = 1 * 256 + 44). Only 16 bits of the size are kept, so a text must stay
// below 65536 bytes for the head to describe it.
void write(const std::filesystem::path& dir, const std::string& name, const Bytes& a, const Bytes& b) {
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  const Bytes head = {static_cast<uint8_t>(a.size()), static_cast<uint8_t>(a.size() >> 8)};
  out.write(reinterpret_cast<const char*>(head.data()), 2);
  out.write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

RichDocument every_object() {
  RichDocument doc;
  doc.blob.style(1, StyleFields().set_size(20))
      .style(2, StyleFields().set_size(30).set_bold().set_alignment(2))
      .style(3, StyleFields().set_font("FigurineSymbol T1").set_colour(12).set_italic())
      .style(4, StyleFields().set_font("Courier New").set_rgb(1, 2, 3).set_underline().set_indent(3))
      .override_style(StyleFields().set_bold());
  // The literal is split after \xA4 because a hex escape takes every hex digit that follows it,
  // and "f3" would become part of the number. Each style number used here must be one defined
  // above.
  doc.add("Title", 2).paragraph_end(1).add("1. e4 \xA4" "f3 ", 1).add("bold*_", 3).add("mono", 4, 1);
  DiagramFields diagram;
  diagram.size = 5;
  diagram.write_colours = true;
  diagram.write_arrows = true;
  diagram.colours[12] = 8;
  diagram.arrows = {{1, 33, 35}};
  doc.add_object(1, {{9, diagram_data(diagram)}});
  GameFields game;
  game.white = "W";
  game.black = "B";
  game.eco = 200;
  doc.add_object(1, {{2, game_data(game)}, {26, label_data("label")}});
  GameFields quoted;
  quoted.kind = 2;
  quoted.moves = quotation_move_bytes({"e2e4", "e7e5"});
  doc.add_object(1, {{2, game_data(quoted)}});
  doc.add_object(1, {{23, u16_string("7")}});
  // This object's payload is two strings back to back in one entry, so the second is appended to
  // the first instead of being given as an entry of its own.
  Bytes player = u16_string("A");
  const Bytes last = u16_string("B");
  player.insert(player.end(), last.begin(), last.end());
  doc.add_object(1, {{3, player}});
  doc.add_object(1, {{14, u16_string("k")}});
  doc.add_object(1, {{12, u16_string("web")}, {16, u16_string("http://x")}});
  // This object and the next have entries with no payload, the case of zero bytes after the
  // entry's header.
  doc.add_object(1, {{15, {}}});
  doc.add_object(1, {{4, {}}});
  doc.add_object(1, {{11, {0, 0, 0, 0, 1, 0, 't'}}});
  doc.add_object(1, {{25, u16_string("kind")}});
  doc.paragraph_end(1).add("end", 1);
  return doc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus-root>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const RichDocument doc = every_object();
  const Bytes blob = doc.blob.bytes();
  write(root / "djot", "every_object", doc.text, blob);
  // The blob target reads the two length bytes as a character count.
  std::filesystem::create_directories(root / "blob");
  // The text itself is left out, since the target makes its own text of that many 'a' characters.
  // The head must still give the text's size, or the blob's runs would not cover it.
  std::ofstream out(root / "blob" / "every_object", std::ios::binary);
  const Bytes head = {static_cast<uint8_t>(doc.text.size()), static_cast<uint8_t>(doc.text.size() >> 8)};
  out.write(reinterpret_cast<const char*>(head.data()), 2);
  out.write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
  RichDocument small;
  // The smallest useful document: one style with no field set and one character that uses it.
  small.blob.style(1, {});
  small.add("x", 1);
  write(root / "djot", "small", small.text, small.blob.bytes());
  return 0;
}
