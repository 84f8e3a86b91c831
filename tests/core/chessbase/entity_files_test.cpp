/*
 * Builds entity files in memory and checks what the lookups read back. A literal byte array fixes
 * the layout: a 32-byte header with the count, a magic number and the payload size, then records
 * of nine leading bytes plus the payload. Most other cases use EntityFileWriter, whose add()
 * returns the record index that the put calls and the lookups take. Lookups go through
 * open_entity_file and a free function, or through EntityFiles, which covers all the entity kinds.
 * Absent files, indexes out of range and records cut short come back as empty optionals, not as
 * errors.
 */
#include "chessbase/classic/entity_files.h"

#include <gtest/gtest.h>

#include "support/chessbase/entity_file_writer.h"

namespace tavrik::chessbase {
namespace {

using test::EntityFileWriter;
using Bytes = std::vector<uint8_t>;

TEST(ChessbaseEntityFiles, HeaderAndRecordsAtTheirByteOffsets) {
  // A literal file: 2 records of payload size 3 ("Ab", "Cd").
  const Bytes file = {
      2, 0, 0, 0, 0, 0, 0, 0, 0xD2, 0x02, 0x96, 0x49, 3, 0, 0, 0,       // count, magic, P
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                   // rest of the header
      9, 9, 9, 9, 9, 9, 9, 9, 9, 'A', 'b', 0,                           // record 0
      9, 9, 9, 9, 9, 9, 9, 9, 9, 'C', 'd', 'e',                         // record 1
  };
  const auto f = open_entity_file(file);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->count, 2u);
  EXPECT_EQ(f->payload_size, 3u);
  EXPECT_EQ(f->stride, 12u);
  EXPECT_EQ(entity_annotator(f, 0), "Ab");
  // "Cde" fills the payload with no NUL after it, so the payload size has to end the text; in
  // record 0 the NUL ends it after two bytes.
  EXPECT_EQ(entity_annotator(f, 1), "Cde");
  EXPECT_EQ(entity_annotator(f, 2), std::nullopt);
  // A file that failed to open can be passed straight on; the lookup gives nothing for it.
  EXPECT_EQ(entity_annotator(std::nullopt, 0), std::nullopt);

  EntityFileWriter w(3);
  w.add();
  w.put_text(0, 0, "Ab");
  w.add();
  w.put_text(1, 0, "Cde");
  EXPECT_EQ(entity_annotator(open_entity_file(w.bytes()), 1), "Cde");
}

TEST(ChessbaseEntityFiles, FilesThatCountAsMissing) {
  EntityFileWriter w(10);
  w.put_text(w.add(), 0, "Name");
  Bytes bad_magic = EntityFileWriter(10, 1234567891).bytes();
  EXPECT_FALSE(open_entity_file(bad_magic));
  Bytes short_file = w.bytes();
  // One byte short of the 32-byte header.
  short_file.resize(31);
  EXPECT_FALSE(open_entity_file(short_file));
  EXPECT_FALSE(open_entity_file({}));
}

TEST(ChessbaseEntityFiles, Players) {
  EntityFileWriter w(58);
  w.put_text(w.add(), 0, "Alpha");
  w.put_text(0, 30, "Beta");
  w.put_text(w.add(), 0, "Alpha");
  w.add();                                   // all NUL: an empty name, not none
  // 0xFC before 'l' is not valid UTF-8, so the name is read in a single-byte encoding, where 0xFC
  // is ü. C3 A9 in the next record is valid UTF-8 and becomes one é.
  const uint8_t legacy[] = {'M', 0xFC, 'l', 'l', 'e', 'r'};
  w.put_bytes(w.add(), 0, legacy);
  w.put_text(w.add(), 0, "Doe\xC3\xA9");          // UTF-8
  const Bytes file = w.bytes();
  const EntityFiles names(EntityMaps{.player = file});
  EXPECT_EQ(names.player(0), "Alpha, Beta");
  EXPECT_EQ(names.player(1), "Alpha");
  EXPECT_EQ(names.player(2), "");
  EXPECT_EQ(names.player(3), "M\u00FCller");
  EXPECT_EQ(names.player(4), "Doe\u00E9");
  EXPECT_EQ(names.player(5), std::nullopt);
  EXPECT_EQ(names.annotator(0), std::nullopt);  // no annotator file

  // A 30-byte payload has no first name, whatever the bytes after it hold.
  EntityFileWriter narrow(30);
  narrow.put_text(narrow.add(), 0, "Alpha");
  Bytes narrow_file = narrow.bytes();
  // These bytes start where offset 30 of the payload would be, so a read bounded only by the
  // file's length would give "Alpha, Beta".
  narrow_file.insert(narrow_file.end(), {'B', 'e', 't', 'a'});
  EXPECT_EQ(entity_player(open_entity_file(narrow_file), 0), "Alpha");
}

TEST(ChessbaseEntityFiles, Tournaments) {
  EntityFileWriter w(100);
  const uint32_t full = w.add();
  w.put_text(full, 0, "Wijk aan Zee");
  w.put_text(full, 40, "Wijk");
  // The sum is 1035821, and the lookup returns it packed as stored.
  w.put_le_u32(full, 70, 2023 * 512 + 1 * 32 + 13);
  w.put_u8(full, 74, 0x23);
  w.put_u8(full, 75, 0x03);
  w.put_u8(full, 76, 42);
  w.put_u8(full, 78, 18);
  w.put_u8(full, 80, 13);
  const uint32_t bare = w.add();
  // 511 / 512 is 0, and a date with nothing above its low nine bits reads as absent.
  w.put_le_u32(bare, 70, 511);
  const Bytes file = w.bytes();
  const EntityFiles names(EntityMaps{.tournament = file});

  const TournamentInfo t = names.tournament(full);
  EXPECT_EQ(t.title, "Wijk aan Zee");
  EXPECT_EQ(t.place, "Wijk");
  EXPECT_EQ(t.date, 2023u * 512 + 32 + 13);
  EXPECT_EQ(t.kind, 0x23);
  EXPECT_TRUE(t.team_event);
  EXPECT_EQ(t.country, 42);
  EXPECT_EQ(t.category, 18);
  EXPECT_EQ(t.rounds, 13);

  const TournamentInfo b = names.tournament(bare);
  // An existing record with an empty title gives "", while an index past the end gives no title.
  // Place, country and rounds are absent when empty or 0.
  EXPECT_EQ(b.title, "");
  EXPECT_EQ(b.place, std::nullopt);
  EXPECT_EQ(b.date, std::nullopt);
  EXPECT_EQ(b.kind, 0);  // present even when 0
  EXPECT_FALSE(b.team_event);
  EXPECT_EQ(b.country, std::nullopt);
  EXPECT_EQ(b.rounds, std::nullopt);

  const TournamentInfo none = names.tournament(2);
  EXPECT_EQ(none.title, std::nullopt);
  EXPECT_EQ(none.kind, std::nullopt);

  // A payload too small for the later fields leaves them absent.
  EntityFileWriter small(74);
  small.put_text(small.add(), 0, "T");
  // The date takes bytes 70 to 73, the last four of this payload; kind would be byte 74, the first
  // one outside.
  small.put_le_u32(0, 70, 5000);
  const TournamentInfo s = entity_tournament(open_entity_file(small.bytes()), 0);
  EXPECT_EQ(s.date, 5000u);
  EXPECT_EQ(s.kind, std::nullopt);
}

TEST(ChessbaseEntityFiles, SourcesAndTeams) {
  EntityFileWriter sources(60);
  const uint32_t s = sources.add();
  sources.put_text(s, 25, "CB Magazine");
  sources.put_le_u32(s, 41, 2000 * 512);
  // Below 512, so version_date is absent by the same rule as a tournament date.
  sources.put_le_u32(s, 45, 100);
  sources.put_u8(s, 49, 2);
  sources.put_u8(s, 50, 0);
  EntityFileWriter teams(60);
  const uint32_t t = teams.add();
  // The NUL at offset 0 ends the name before it begins, so "Hidden" must not show. An empty team
  // name counts as absent, but the country is still read.
  teams.put_u8(t, 0, 0);
  teams.put_text(t, 1, "Hidden");
  teams.put_u8(t, 54, 7);
  const uint32_t named = teams.add();
  teams.put_text(named, 0, "Bayern");
  const Bytes sfile = sources.bytes();
  const Bytes tfile = teams.bytes();
  const EntityFiles names(EntityMaps{.source = sfile, .team = tfile});

  const SourceInfo info = names.source(s);
  EXPECT_EQ(info.title, std::nullopt);
  EXPECT_EQ(info.name, "CB Magazine");
  EXPECT_EQ(info.date, 2000u * 512);
  EXPECT_EQ(info.version_date, std::nullopt);
  EXPECT_EQ(info.version, 2);
  EXPECT_EQ(info.quality, std::nullopt);

  EXPECT_EQ(names.team(t).name, std::nullopt);
  EXPECT_EQ(names.team(t).country, 7);
  EXPECT_EQ(names.team(named).name, "Bayern");
  EXPECT_EQ(names.team(named).country, std::nullopt);
  EXPECT_EQ(names.team(2).name, std::nullopt);
}

TEST(ChessbaseEntityFiles, RecordCountAndFileLengthBoundEveryLookup) {
  EntityFileWriter w(45);
  w.put_text(w.add(), 0, "One");
  // With a payload of 45 the stride is 54, so the two records end at 32 + 2 * 54 = 140.
  w.put_text(w.add(), 0, "Two");
  // The header says one record: the second is out of range though the file holds it.
  EXPECT_EQ(entity_annotator(open_entity_file(w.bytes(1)), 1), std::nullopt);
  // The header says three: the third is not in the file.
  EXPECT_EQ(entity_annotator(open_entity_file(w.bytes(3)), 1), "Two");
  EXPECT_EQ(entity_annotator(open_entity_file(w.bytes(3)), 2), std::nullopt);
  // A record the file cuts short yields nothing.
  Bytes cut = w.bytes();
  // 139 bytes are left: record 0 still ends at 86, but record 1 lacks its last byte.
  cut.pop_back();
  EXPECT_EQ(entity_annotator(open_entity_file(cut), 0), "One");
  EXPECT_EQ(entity_annotator(open_entity_file(cut), 1), std::nullopt);
}

TEST(ChessbaseEntityFiles, HugePayloadSizeDoesNotWrapTheStride) {
  // P = 0xFFFFFFF7 makes P + 9 wrap to 0 in 32 bits, which would place every record at 41
  // and pass a 32-bit bounds test; in 64 bits no record fits this small file.
  Bytes file(64, 'x');
  const uint32_t header[] = {1000, 0, 1234567890, 0xFFFFFFF7u};
  for (int k = 0; k < 4; ++k) {
    // Writes each header word low byte first over the 'x' filler, at offsets 0, 4, 8 and 12.
    for (int b = 0; b < 4; ++b) file[k * 4 + b] = static_cast<uint8_t>(header[k] >> (8 * b));
  }
  const auto f = open_entity_file(file);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->stride, 0x1'0000'0000ull);
  const EntityMaps maps{file, file, file, file, file};
  const EntityFiles names(maps);
  // All three indexes are below the count of 1000, so the count rejects none of them; the file
  // length has to.
  for (uint32_t n : {0u, 1u, 999u}) {
    EXPECT_EQ(names.player(n), std::nullopt);
    EXPECT_EQ(names.annotator(n), std::nullopt);
    EXPECT_EQ(names.tournament(n).title, std::nullopt);
    EXPECT_EQ(names.source(n).name, std::nullopt);
    EXPECT_EQ(names.team(n).country, std::nullopt);
  }
}

}  // namespace
}  // namespace tavrik::chessbase
