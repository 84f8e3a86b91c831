// Writes seed inputs for the ChessBase fuzz targets with the test-side writers:
//   chessbase_seeds <corpus-root>  (creates text/, entity/, guiding_text/, cba/ below it)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/chessbase/cba_writer.h"
#include "support/chessbase/entity_file_writer.h"
#include "support/chessbase/guiding_text_writer.h"

using namespace tavrik::test;
using Bytes = std::vector<uint8_t>;

namespace {

// Writes one hand-made seed or a few for each of four ChessBase fuzz targets, each in its own
// folder below the root. A seed is a prefix followed by the file bytes: the prefix holds the
// parameters its target reads first, and stays empty where the target takes the whole input as
// data. The folder is created on each write, and a second run overwrites the same names.
void write(const std::filesystem::path& dir, const std::string& name, const Bytes& prefix,
           const Bytes& bytes) {
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus-root>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];

  // 0xA4 cannot start a UTF-8 character, so this seed skips the target's checks for UTF-8 input,
  // which the next one reaches.
  write(root / "text", "legacy", {}, Bytes{0xA4, 'f', '3', ' ', '5', 0xA3, 0x9E, 0xB0, 0, 0x80});
  write(root / "text", "utf8", {}, text_bytes("a\uE006b\uE028c6 \u00A31e2 \uE100"));

  EntityFileWriter players(58);
  players.put_text(players.add(), 0, "Alpha");
  players.put_text(0, 30, "Beta");
  players.put_text(players.add(), 0, "M\xFCller");
  write(root / "entity", "players", {}, players.bytes());
  EntityFileWriter tournaments(100);
  tournaments.put_text(tournaments.add(), 0, "Event");
  tournaments.put_text(0, 40, "Place");
  tournaments.put_le_u32(0, 70, 2000 * 512 + 33);
  write(root / "entity", "tournaments", {}, tournaments.bytes());

  // Offset 0, and 0xFF for a limit of the whole rest; any other second byte would itself be the
  // limit in bytes.
  write(root / "guiding_text", "format1", {0, 0xFF},
        guiding_text_record(1, {{'*', text_bytes("Title")}}, {{'*', text_bytes("a\rb"), {1, 2, 3}}}));
  write(root / "guiding_text", "format2", {0, 0xFF},
        guiding_text_record(2, {{0, text_bytes("T")}, {'5', text_bytes("U")}},
                            {{0, text_bytes("x"), {9}}, {'5', text_bytes("y"), {}}}));
  write(root / "guiding_text", "format3", {0, 0xFF},
        guiding_text_record(3, {}, {{0, text_bytes("<p>x</p>"), {}}}));

  CbaQuotation q;
  q.white = "Alpha,Beta";
  q.black = "Gamma";
  q.event = "E";
  q.site = "S";
  q.eco = 128 * 40;
  q.date = 2000u << 9 | 1u << 5 | 2u;
  q.result = 1;
  q.moves = quotation_move_bytes({"e2e4", "e7e5", "g1f3"});
  CbaWriter cba;
  // The second number of an item is its type. The target tries the types one by one only while the
  // .cba is under 512 bytes, so a much larger record here would no longer reach that step.
  const uint32_t offset = cba.add({
      {kCbaGameStart, 2, cba_text_payload('*', "Start")},
      {kCbaGameStart, 22, {0, 0, 0x2E, 0xE0}},
      {kCbaGameStart, 36, cba_time_control_payload({{720000, 0, 40}, {180000, 3000, 0}})},
      {0, 3, {1, 14}},
      {0, 4, {2, 1, 3, 64}},
      {0, 5, {4, 13, 29}},
      {0, 7, {0, 1, 2}},
      {1, 19, cba_quotation_payload(q)},
      {1, 20, {}},
      {1, 21, {0, 36}},
      {1, 24, {2}},
      {1, 28, cba_web_link_payload("http://x", "X")},
      {2, 33, {0x23, 0, 0, 0, 10, 0}},
      {2, 34, {0, 0, 0, 3}},
      {2, 130, cba_text_payload('5', "vor")},
  });
  // The target reads the record offset from a single byte, so the record must start below 256 for
  // the cast to keep it.
  write(root / "cba", "record", {static_cast<uint8_t>(offset)}, cba.bytes());
  return 0;
}
