// The 2CB name file: header usability, the interleaved row layout, persons, tournaments,
// sources, teams and text titles, and records that end early or lie outside the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chessbase/twocb/lid_file.h"
#include "support/chessbase/twocb_files.h"

namespace tavrik::chessbase {
namespace {

using namespace test::twocb;

// Six tables with one record list each; sizes generous enough for the fixtures.
std::vector<LidTable> six_tables() {
  return {{64, {}}, {96, {}}, {96, {}}, {16, {}}, {32, {}}, {96, {}}};
}

Bytes tail(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }

TEST(TwoCbLidFile, HeaderUsability) {
  std::vector<LidTable> five(5, LidTable{8, {}});
  EXPECT_FALSE(LidFile(lid_file(five)).usable());
  Bytes six = lid_file(six_tables());
  EXPECT_TRUE(LidFile(six).usable());
  Bytes short_file(six.begin(), six.begin() + 100);  // less than 8 + 6 * 20
  EXPECT_FALSE(LidFile(short_file).usable());
  EXPECT_FALSE(LidFile(Bytes{0, 0, 0}).usable());
  EXPECT_FALSE(LidFile().player(0));

  // Record sizes 40, 60, 80, 20, 30, 50: stride 280, table 2 at 100 within a row.
  const LidFile layout(lid_file({{40, {}}, {60, {}}, {80, {}}, {20, {}}, {30, {}}, {50, {}}}, 200));
  EXPECT_EQ(layout.stride(), 280u);
  EXPECT_EQ(layout.table_offset(2), 100u);
  EXPECT_EQ(layout.data_start(), 200u);
}

TEST(TwoCbLidFile, RecordsFoundThroughTheRows) {
  // Tables beyond the sixth add to the stride.
  std::vector<LidTable> t = six_tables();
  t.push_back(LidTable{10, {Bytes(10, 7)}});
  t[0].records = {lid_person("Doe", ""), lid_person("Doe", "Jane"), lid_person("", ""), Bytes(64, 0),
                  lid_person("", "Jane")};
  t[4].records = {lid_team("Team A", 33), lid_team("", 0), lid_team("No country", 0)};
  const Bytes file = lid_file(t, 300);
  const LidFile lid(file);
  ASSERT_TRUE(lid.usable());
  EXPECT_EQ(lid.stride(), 64u + 96 + 96 + 16 + 32 + 96 + 10);
  EXPECT_EQ(lid.player(0), "Doe");
  EXPECT_EQ(lid.player(1), "Doe, Jane");
  EXPECT_EQ(lid.player(2), "");
  EXPECT_EQ(lid.annotator(2), std::nullopt);
  EXPECT_EQ(lid.annotator(1), "Doe, Jane");
  EXPECT_EQ(lid.player(3), std::nullopt);  // marker 0
  EXPECT_EQ(lid.player(4), ", Jane");
  EXPECT_EQ(lid.player(5), std::nullopt);  // the table's record count
  EXPECT_EQ(lid.team(0).name, "Team A");
  EXPECT_EQ(lid.team(0).country, 33);
  EXPECT_EQ(lid.team(1).name, std::nullopt);
  EXPECT_EQ(lid.team(2).country, std::nullopt);
  EXPECT_EQ(lid.team(3).name, std::nullopt);

  // A record whose start lies beyond the end of a cut file.
  const Bytes cut(file.begin(), file.begin() + 300 + 2 * static_cast<std::ptrdiff_t>(lid.stride()));
  const LidFile short_lid(cut);
  EXPECT_EQ(short_lid.player(1), "Doe, Jane");
  EXPECT_EQ(short_lid.player(2), std::nullopt);
}

TEST(TwoCbLidFile, TournamentAndSourceTails) {
  std::vector<LidTable> t = six_tables();
  const uint32_t date = 2001u << 9 | 2u << 5 | 3u;
  Bytes full_tail;
  put_le32(full_tail, date);
  for (uint8_t b : {4, 1, 9, 0, 44, 0, 12}) put_u8(full_tail, b);
  t[1].records = {lid_two_strings("Wijk", "Tata Steel", full_tail), lid_two_strings("", ""),
                  lid_two_strings("Here", "There", tail({1, 0, 0, 0, 0}))};
  Bytes source_tail;
  put_le32(source_tail, date);
  put_le32(source_tail, 100);  // no year
  for (uint8_t b : {3, 0, 2}) put_u8(source_tail, b);
  t[2].records = {lid_two_strings("Mega", "", source_tail), lid_two_strings("", "Name")};
  const Bytes file = lid_file(t);  // the reader keeps a view of it
  const LidFile lid(file);

  const TournamentInfo full = lid.tournament(0);
  EXPECT_EQ(full.place, "Wijk");
  EXPECT_EQ(full.title, "Tata Steel");
  EXPECT_EQ(full.date, date);
  EXPECT_EQ(full.kind, 4);
  EXPECT_TRUE(full.team_event);
  EXPECT_EQ(full.rounds, 9);
  EXPECT_EQ(full.country, 44);
  EXPECT_EQ(full.category, 12);

  // A record ends where its size says: the tail here is the zero fill of the record.
  const TournamentInfo empty = lid.tournament(1);
  EXPECT_EQ(empty.place, std::nullopt);
  EXPECT_EQ(empty.title, "");  // present even when empty
  EXPECT_EQ(empty.date, std::nullopt);
  EXPECT_EQ(empty.kind, 0);  // a type byte of 0 is present
  EXPECT_FALSE(empty.team_event);

  const TournamentInfo early = lid.tournament(2);
  EXPECT_EQ(early.date, std::nullopt);  // 1 is below 512
  EXPECT_EQ(early.kind, 0);

  const SourceInfo source = lid.source(0);
  EXPECT_EQ(source.title, "Mega");
  EXPECT_EQ(source.name, std::nullopt);
  EXPECT_EQ(source.date, date);
  EXPECT_EQ(source.version_date, std::nullopt);
  EXPECT_EQ(source.version, 3);
  EXPECT_EQ(source.quality, 2);
  EXPECT_EQ(lid.source(1).name, "Name");
  EXPECT_EQ(lid.source(2).title, std::nullopt);
}

TEST(TwoCbLidFile, RecordsThatEndRightAfterTheirStrings) {
  // Record size exactly the strings: nothing of the tail is read.
  std::vector<LidTable> t = six_tables();
  const Bytes rec = lid_two_strings("P", "T");
  t[1] = LidTable{static_cast<uint32_t>(rec.size()), {rec}};
  const Bytes file = lid_file(t);  // the reader keeps a view of it
  const LidFile lid(file);
  const TournamentInfo info = lid.tournament(0);
  EXPECT_EQ(info.title, "T");
  EXPECT_EQ(info.kind, std::nullopt);
  EXPECT_FALSE(info.team_event);
  EXPECT_EQ(info.rounds, std::nullopt);
  EXPECT_EQ(info.category, std::nullopt);
}

TEST(TwoCbLidFile, LengthsThatWouldWrap) {
  std::vector<LidTable> t = six_tables();
  Bytes wrap1;
  put_le32(wrap1, 1);
  put_le32(wrap1, 0xFFFFFFF8u);  // L1 + 12 wraps to 4 in 32 bits
  Bytes wrap2;
  put_le32(wrap2, 1);
  put_le32(wrap2, 0);
  put_le32(wrap2, 0xFFFFFFF4u);  // L1 + L2 + 12 wraps to 0
  t[0].records = {wrap1, wrap2};
  Bytes team;
  put_le32(team, 1);
  put_le32(team, 0xFFFFFFFCu);
  t[4].records = {team};
  Bytes titles;
  put_le32(titles, 1);
  put_le32(titles, 2);
  put_le32(titles, '*');
  put_le32(titles, 0xFFFFFFF8u);  // position + 8 + m wraps
  t[5].records = {titles};
  const Bytes file = lid_file(t);  // the reader keeps a view of it
  const LidFile lid(file);
  EXPECT_EQ(lid.player(0), std::nullopt);
  EXPECT_EQ(lid.player(1), std::nullopt);
  EXPECT_EQ(lid.team(0).name, std::nullopt);
  EXPECT_TRUE(lid.text_titles(0).empty());

  // Record counts and sizes near 2^32: the start of a late record lies far past the file.
  Bytes header;
  put_be32(header, 0xFFFFFFFFu);
  put_be32(header, 6);
  for (int i = 0; i < 6; ++i) {
    put_be32(header, 0xFFFFFFFFu);
    put_be32(header, 0);
    put_be32(header, 0xFFFFFFFFu);
    put_be32(header, 0);
    put_be32(header, 0);
  }
  const LidFile huge(header);
  ASSERT_TRUE(huge.usable());
  EXPECT_EQ(huge.player(0xFFFFFFFEu), std::nullopt);
  EXPECT_TRUE(huge.text_titles(0xFFFFFFFEu).empty());
}

TEST(TwoCbLidFile, TitlesAndStrings) {
  std::vector<LidTable> t = six_tables();
  t[5].records = {lid_titles({{'*', "First"}, {'5', ""}, {0x12A, "Third"}}), lid_titles({})};
  // Invalid UTF-8 becomes U+FFFD; private-use glyphs map with piece letters.
  t[0].records = {lid_person("A\xFF" "B", "\xEE\x80\xA4" "e1")};
  const Bytes file = lid_file(t);  // the reader keeps a view of it
  const LidFile lid(file);
  const std::vector<TextTitle> titles = lid_text_titles(lid, 0);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0].language, static_cast<uint32_t>('*'));
  EXPECT_EQ(titles[0].title, "First");
  EXPECT_EQ(titles[1].language, 0x12Au);
  EXPECT_EQ(titles[1].title, "Third");
  EXPECT_TRUE(lid_text_titles(lid, 1).empty());
  EXPECT_TRUE(lid_text_titles(lid, 2).empty());
  EXPECT_TRUE(lid_text_titles(LidFile(), 0).empty());
  EXPECT_EQ(lid.player(0), "A\xEF\xBF\xBD" "B, Ke1");
}

}  // namespace
}  // namespace tavrik::chessbase
