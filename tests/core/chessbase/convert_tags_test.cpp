// The tag pairs of a converted ChessBase game: their order, the first value of a name
// winning, packed dates, event types, countries, and what absent names leave out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chessbase/convert/convert_game.h"
#include "chessbase/convert/country_codes.h"
#include "chessbase/convert/game_issues.h"
#include "chessbase/convert/game_tags.h"
#include "core/chessbase/convert_fake_source.h"
#include "support/chessbase/recorded_import.h"

namespace tavrik::chessbase {
namespace {

using convert_test::FakeRecord;
using convert_test::FakeSource;
using convert_test::game_record;

// Day in the low 5 bits, month in the next 4, year from bit 9 up. For 2016, 9, 2 that is 1032192 +
// 288 + 2 = 1032482. A zero month or day means unknown.
constexpr uint32_t packed(uint32_t year, uint32_t month, uint32_t day) {
  return year * 512 + month * 32 + day;
}

// Fills every field that can yield a tag, so one comparison fixes both the full set and its order:
// event, source, teams, game id, keywords, clocks.
TEST(ConvertTags, EveryTagInItsOrder) {
  FakeSource source;
  FakeRecord r = game_record("e2e4");
  // The kind joins two parts: 4 gives "swiss" and 0x40 gives "(rapid)". The team flag adds the
  // "team-" prefix.
  source.name_files.tournaments[1] = TournamentInfo{.title = "Olympiad",
                                                    .place = "Baku",
                                                    .date = packed(2016, 9, 2),
                                                    .kind = 4 | 0x40,
                                                    .team_event = true,
                                                    .rounds = 11,
                                                    .country = 11,
                                                    .category = 19};
  source.name_files.sources[2] = SourceInfo{.title = "Mega",
                                            .name = "ChessBase",
                                            .date = packed(2017, 0, 0),
                                            .version_date = packed(2017, 3, 0),
                                            .version = 1,
                                            .quality = 2};
  source.name_files.teams[3] = TeamInfo{.name = "Norway", .country = 108};
  // Country 0 has no code, so this team gets its BlackTeam tag but no BlackTeamCountry.
  source.name_files.teams[4] = TeamInfo{.name = "Neverland", .country = 0};
  r.header.tournament = 1;
  r.header.source = 2;
  r.header.white_team = 3;
  r.header.black_team = 4;
  // Too large for 32 bits, so the test fails if the id is narrowed anywhere on its way to the tag.
  r.header.game_id = 123456789012345u;
  // Bits 0, 3 and 15 come out as "best", "novelty" and "user", joined by commas in bit order.
  r.header.medals = 1 | 1 << 3 | 1 << 15;
  GameAnnotations a;
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds. The hour is not padded, but minutes and
  // seconds are, as 0:00:59 shows for black.
  a.white_clock = 3725;
  a.black_clock = 59;
  r.annotations = a;
  source.records.push_back(r);

  test::RecordedImport state;
  test::read_chessbase_records(state, source, 0, 1);
  ASSERT_EQ(state.game_rows.size(), 1u);
  ASSERT_TRUE(state.game_rows[0].headers);
  EXPECT_EQ(*state.game_rows[0].headers, (TagPairs{{"EventDate", "2016.09.02"},
                                                   {"EventType", "team-swiss (rapid)"},
                                                   {"EventRounds", "11"},
                                                   {"EventCountry", "AZE"},
                                                   {"EventCategory", "19"},
                                                   {"SourceTitle", "Mega"},
                                                   {"Source", "ChessBase"},
                                                   {"SourceDate", "2017.??.??"},
                                                   {"SourceVersion", "1"},
                                                   {"SourceVersionDate", "2017.03.??"},
                                                   {"SourceQuality", "2"},
                                                   {"WhiteTeam", "Norway"},
                                                   {"BlackTeam", "Neverland"},
                                                   {"WhiteTeamCountry", "NOR"},
                                                   {"GameId", "123456789012345"},
                                                   {"Keywords", "best,novelty,user"},
                                                   {"WhiteClock", "1:02:05"},
                                                   {"BlackClock", "0:00:59"}}));
}

// Each value here is present but leads to nothing printable, so no tag may appear, not even an
// empty one.
TEST(ConvertTags, NumbersWithoutEntriesGiveNoTags) {
  FakeSource source;
  FakeRecord r = game_record("e2e4");
  TournamentInfo& t = source.name_files.tournaments[1];
  t.title = "Open";
  // 511 is 15 * 32 + 31, which fills the month and day bits but leaves year 0, and a date without
  // a year is no date.
  t.date = 511;
  t.kind = 0;
  // One past the last entry of the country table.
  t.country = 254;
  r.header.tournament = 1;
  // No source or team is stored under number 8, so these references find no entry.
  r.header.source = 8;
  r.header.white_team = 8;
  source.records.push_back(r);
  test::RecordedImport state;
  test::read_chessbase_records(state, source, 0, 1);
  ASSERT_EQ(state.game_rows.size(), 1u);
  // The title "Open" does not count as an extra tag, so the whole column stays absent.
  EXPECT_EQ(state.game_rows[0].headers, std::nullopt);
}

// Names are compared whole: "Source" does not collide with "SourceTitle", although it is a prefix
// of it. The later "three" is dropped silently.
TEST(ConvertTags, SetTagKeepsTheFirstValue) {
  TagPairs tags;
  set_tag(tags, "Source", "one");
  set_tag(tags, "SourceTitle", "two");
  set_tag(tags, "Source", "three");
  EXPECT_EQ(tags, (TagPairs{{"Source", "one"}, {"SourceTitle", "two"}}));
}

TEST(ConvertTags, PackedDates) {
  // A null text marks input that must give no date. The smallest value with a year is packed(1, 0,
  // 0) = 512. Years are not padded to four digits, and month 15 is printed as it stands, since the
  // calendar is not checked.
  const struct {
    uint32_t packed;
    const char* text;
  } cases[] = {{0, nullptr},
               {511, nullptr},
               {packed(1, 0, 0), "1.??.??"},
               {packed(1999, 12, 31), "1999.12.31"},
               {packed(2024, 0, 7), "2024.??.07"},
               {packed(812, 5, 0), "812.05.??"},
               {packed(2000, 15, 1), "2000.15.01"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.packed);
    EXPECT_EQ(format_packed_date(c.packed),
              c.text ? std::optional<std::string>(c.text) : std::nullopt);
  }
}

TEST(ConvertTags, EventTypes) {
  // The low 5 bits choose the type and the top 3 the pace. If two pace bits are set, blitz (0x20)
  // wins over rapid (0x40), and rapid over corr (0x80): 6 | 0x60 is "k.o. (blitz)". An unknown
  // type leaves the pace standing alone, as 31 | 0x20 gives "blitz", or "team" if the flag is set.
  const struct {
    uint8_t kind;
    bool team;
    const char* text;
  } cases[] = {{1, false, "game"},
               {2, false, "match"},
               {3 | 0x20, true, "team-tourn (blitz)"},
               {4 | 0x80, false, "swiss (corr)"},
               {5, false, "team"},
               {6 | 0x60, false, "k.o. (blitz)"},
               {7 | 0xC0, false, "simul (rapid)"},
               {8, true, "team-schev"},
               {0x40, false, "rapid"},
               {0x80, true, "team (corr)"},
               {9, true, "team"},
               {31 | 0x20, false, "blitz"},
               {0, false, nullptr},
               {9, false, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.kind});
    EXPECT_EQ(event_type_text(c.kind, c.team), c.text ? std::optional<std::string>(c.text) : std::nullopt);
  }
}

TEST(ConvertTags, CountryTable) {
  // Indexes run from 0 to 253, so 253 is the last number with a code, and 254 and 255 must be
  // caught before the lookup.
  EXPECT_EQ(kCountryCodes.size(), 254u);
  EXPECT_EQ(country_code(0), std::nullopt);
  EXPECT_EQ(country_code(1), "AFG");
  EXPECT_EQ(country_code(53), "GER");
  // Three numbers share this code, so a code cannot be turned back into a single number.
  EXPECT_EQ(country_code(57), "GCI");
  EXPECT_EQ(country_code(74), "GCI");
  EXPECT_EQ(country_code(207), "GCI");
  EXPECT_EQ(country_code(147), "USA");
  EXPECT_EQ(country_code(253), "KOS");
  EXPECT_EQ(country_code(254), std::nullopt);
  EXPECT_EQ(country_code(255), std::nullopt);
  // Starts at 1 because entry 0 stands for no country. The other entries must each be three
  // letters long, with no gaps.
  for (size_t i = 1; i < kCountryCodes.size(); ++i) EXPECT_EQ(kCountryCodes[i].size(), 3u) << i;
}

TEST(ConvertTags, DescriptionsAndRecords) {
  EXPECT_EQ(describe_game("A", "B", "E", 20010203), "A vs B (E, 2001.02.03)");
  // Empty names keep their separators, and only a missing date removes the comma.
  EXPECT_EQ(describe_game("", "", "", std::nullopt), " vs  ()");
  EXPECT_EQ(describe_game("A", "", "", 9990000), "A vs  (, 999.00.00)");

  // The first two numbers of the DecodeIssue become detail and ply, while the third, the byte
  // position, appears only in the message. The 99 is the offset of the game.
  const Issue d = decode_issue_record(7, 99, "desc", DecodeIssue{5, 6, 8, DecodeIssueKind::unknown_word});
  EXPECT_EQ(d.issue_class, "unknown_word");
  EXPECT_EQ(d.action, "truncated");
  EXPECT_EQ(d.message, "at blob byte 8");
  EXPECT_EQ(d.desc, "desc");
  EXPECT_EQ(d.game, 7u);
  EXPECT_EQ(d.detail, 5u);
  EXPECT_EQ(d.ply, 6u);
  EXPECT_EQ(d.offset, 99u);

  // A dropped game has no position within its moves, so detail and ply stay zero.
  const Issue x = dropped_issue_record(3, "decode", 4, "cut", "desc");
  EXPECT_EQ(x.issue_class, "decode");
  EXPECT_EQ(x.action, "dropped");
  EXPECT_EQ(x.message, "cut");
  EXPECT_EQ(x.game, 3u);
  EXPECT_EQ(x.offset, 4u);
  EXPECT_EQ(x.detail, 0u);
  EXPECT_EQ(x.ply, 0u);
}

}  // namespace
}  // namespace tavrik::chessbase
