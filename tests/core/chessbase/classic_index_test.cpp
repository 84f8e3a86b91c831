// The classic index (.cbh) and header extension (.cbj): record layout, game count, dates,
// kinds and the extension's timestamps.
#include <gtest/gtest.h>

#include <vector>

#include "chessbase/classic/cbh_record.h"
#include "chessbase/classic/cbj_record.h"
#include "chessbase/classic/chessbase_database.h"
#include "support/chessbase/classic_database_writer.h"

namespace tavrik::chessbase {
namespace {

using test::CbhEntry;
using test::CbjEntry;
using test::ClassicDatabaseWriter;

// Opens a database without annotations or name files. Leaving out the third argument stands for a
// database that has no .cbj.
ChessbaseDatabase open(const std::vector<uint8_t>& cbh, const std::vector<uint8_t>& cbg,
                       const std::vector<uint8_t>& cbj = {}) {
  return ChessbaseDatabase(ClassicFiles{cbh, cbg, {}, cbj}, EntityMaps{});
}

// One record written by hand, byte by byte.
const std::vector<uint8_t> kRecord = {
    0x01,                          // flags
    0x00, 0x00, 0x01, 0x02,        // .cbg offset 258
    0x00, 0x00, 0x00, 0x07,        // .cba offset 7
    0x00, 0x00, 0x05,              // white 5
    0x00, 0x01, 0x00,              // black 256
    0x00, 0x00, 0x09,              // tournament 9
    0x00, 0x00, 0x00,              // annotator none
    0x00, 0x00, 0x00,              // source 0
    0x0F, 0xD0, 0xDB,              // 2024-06-27: 2024 << 9 | 6 << 5 | 27
    0x02,                          // result
    0xEE,                          // not read
    0x03, 0x04,                    // round, subround
    0x0A, 0x8C,                    // white Elo 2700
    0x09, 0xC4,                    // black Elo 2500
    0x0B, 0x01,                    // ECO
    0x00, 0x05,                    // medals
    0,    0,    0,    0,    0, 0,  // not read
    0x28,                          // 40 moves
};

TEST(ClassicIndex, ReadsEveryFieldOfAHandWrittenRecord) {
  // The index starts with a head as long as one record, 46 bytes, so game 0 begins at byte 46. The
  // head can be all zeros because the record reader takes nothing from it.
  std::vector<uint8_t> cbh(46, 0);
  cbh.insert(cbh.end(), kRecord.begin(), kRecord.end());
  const std::optional<CbhRecord> r = read_cbh_record(cbh, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->flags, 1);
  EXPECT_EQ(r->cbg_offset, 258u);
  EXPECT_EQ(r->cba_offset, 7u);
  EXPECT_EQ(r->white, 5u);
  EXPECT_EQ(r->black, 256u);
  EXPECT_EQ(r->tournament, 9u);
  EXPECT_EQ(r->annotator, 0u);
  EXPECT_EQ(r->source, 0u);
  // The three date bytes 0F D0 DB are 1036507, and 2024 * 512 + 6 * 32 + 27 gives the same number.
  // The reader turns it into decimal digits, year * 10000 + month * 100 + day.
  EXPECT_EQ(r->date, 20240627u);
  EXPECT_EQ(r->result, 2);
  EXPECT_EQ(r->round, 3);
  EXPECT_EQ(r->subround, 4);
  EXPECT_EQ(r->white_elo, 2700);
  EXPECT_EQ(r->black_elo, 2500);
  EXPECT_EQ(r->eco, 0x0B01);
  EXPECT_EQ(r->medals, 5);
  EXPECT_EQ(r->recorded_moves, 40);

  // The writer gives the same bytes.
  CbhEntry e;
  // Flags, annotator and source are not set here, so this also pins the defaults of CbhEntry: they
  // must come out as 1, 0 and 0.
  e.cbg_offset = 258;
  e.cba_offset = 7;
  e.white = 5;
  e.black = 256;
  e.tournament = 9;
  e.packed_date = 2024 << 9 | 6 << 5 | 27;
  e.result = 2;
  e.round = 3;
  e.subround = 4;
  e.white_elo = 2700;
  e.black_elo = 2500;
  e.eco = 0x0B01;
  e.medals = 5;
  e.recorded_moves = 40;
  std::vector<uint8_t> expected = kRecord;
  // Byte 28 is the 0xEE that the reader skips. The writer puts 0 there, so the expected bytes
  // differ from the hand-written ones in this place alone.
  expected[28] = 0;
  EXPECT_EQ(test::cbh_record_bytes(e, 0), expected);
}

// The count is the number of whole 46-byte units less one for the head: 137 / 46 is 2, so one
// game; 138 / 46 is 3, so two.
TEST(ClassicIndex, GameCountFollowsWholeRecords) {
  EXPECT_EQ(cbh_game_count(91), 0u);
  EXPECT_EQ(cbh_game_count(92), 1u);
  EXPECT_EQ(cbh_game_count(137), 1u);
  EXPECT_EQ(cbh_game_count(138), 2u);
  EXPECT_FALSE(read_cbh_record(std::vector<uint8_t>(91), 0));
  EXPECT_TRUE(read_cbh_record(std::vector<uint8_t>(137), 0));
  // Record 1 would span bytes 92 to 137 and so needs a file of 138 bytes. With one byte less it is
  // refused as a whole, not read in part.
  EXPECT_FALSE(read_cbh_record(std::vector<uint8_t>(137), 1));
  EXPECT_EQ(open(std::vector<uint8_t>(46), {}).game_count(), 0u);
}

// A packed date holds the day in the low 5 bits, the month in the next 4 and the year above them.
// Only the year decides whether there is a date, and it must lie between 1 and 9999; month and day
// pass through unchecked, zeros included.
TEST(ClassicIndex, PackedDates) {
  struct Case {
    uint32_t packed;
    std::optional<uint32_t> date;
  };
  const Case cases[] = {
      {0, std::nullopt},
      {511, std::nullopt},      // year 0
      {512, 10000u},            // year 1, month and day unknown
      {2024u << 9, 20240000u},  // 2024-00-00
      {2024u << 9 | 12 << 5 | 31, 20241231u},
      {9999u << 9 | 1 << 5 | 1, 99990101u},
      {10000u << 9, std::nullopt},  // year 10000
      {5'119'999, 99991531u},       // the largest value kept: month 15, day 31
  };
  for (const Case& c : cases) EXPECT_EQ(unpack_cb_date(c.packed), c.date) << c.packed;
}

TEST(ClassicIndex, KindsAndHeaderFields) {
  chessbase::GameDecodeScratch scratch;
  ClassicDatabaseWriter w;
  CbhEntry game;
  game.annotator = 0;
  game.source = 0;
  game.tournament = 4;
  // A bare record head: the flags byte, then a three-byte length of 4 that counts the head itself,
  // so no move bytes follow.
  const std::vector<uint8_t> game_data = {0x01, 0x00, 0x00, 0x04};
  w.add(game, game_data);
  CbhEntry empty;  // flags 0, whatever else the record holds
  empty.flags = 0;
  empty.white = 3;
  w.add(empty, game_data);
  CbhEntry text;
  text.tournament = 4;
  // Three different bytes show a wrong byte order at once, and the value differs from the ordinary
  // tournament 4, so reading the wrong field shows too.
  text.text_tournament = 0x0A0B0C;
  const std::vector<uint8_t> text_data = {0x80, 0x00, 0x00, 0x04};
  w.add(text, text_data);
  CbhEntry annotated;
  annotated.annotator = 12;
  annotated.cbg_offset = static_cast<uint32_t>(w.cbg().size());  // at the file's end: still a game
  w.add(annotated, {});
  const std::vector<uint8_t> cbh = w.cbh(), cbg = w.cbg();
  ChessbaseDatabase db = open(cbh, cbg);
  ASSERT_EQ(db.game_count(), 4u);

  const CbGameHeader h0 = db.game_header(0);
  EXPECT_EQ(h0.kind, CbRecordKind::game);
  // Zero means different things in the two fields: annotator 0 is reported as no annotator, while
  // source 0 is a real id. Treating them alike would lose the first source or invent an annotator.
  EXPECT_FALSE(h0.annotator);
  ASSERT_TRUE(h0.source);
  EXPECT_EQ(*h0.source, 0u);
  EXPECT_EQ(h0.tournament, 4u);
  // The first record added starts right behind the writer's lead bytes.
  EXPECT_EQ(h0.data_offset, ClassicDatabaseWriter::kCbgLead);
  EXPECT_FALSE(h0.game_id);  // no .cbj

  EXPECT_EQ(db.game_header(1).kind, CbRecordKind::empty);

  const CbGameHeader h2 = db.game_header(2);
  EXPECT_EQ(h2.kind, CbRecordKind::text);
  EXPECT_EQ(h2.tournament, 0x0A0B0Cu);  // bytes 7-9, not 15-17

  const CbGameHeader h3 = db.game_header(3);
  EXPECT_EQ(h3.kind, CbRecordKind::game);
  EXPECT_EQ(h3.annotator, 12u);
  // The header of this game reads without complaint; its offset, equal to the file size, is only
  // refused once the moves are asked for.
  EXPECT_EQ(db.decode_game(3, scratch).status().message(), "CBG offset out of bounds");
}

TEST(ClassicExtension, TeamsIdentifierAndTimestamps) {
  ClassicDatabaseWriter w;
  const std::vector<uint8_t> data = {0x01, 0x00, 0x00, 0x04};
  CbjEntry a;
  // Team 0 is a real team and all bits set means none, so a test for zero would be wrong here.
  a.white_team = 0;
  a.black_team = -1;  // 0xFFFFFFFF
  a.game_id = 1024;
  // The stamp counts steps of 100 ns from 1582-10-15. The factor 10,000,000 makes seconds of them,
  // and 12,219,292,800 seconds lie between that day and the Unix epoch, so updated_at must be
  // exactly 0.
  a.updated = 10'000'000ull * 12'219'292'800ull;  // 1970-01-01 00:00:00
  w.add(CbhEntry{}, data, a);
  CbjEntry b;
  b.white_team = 7;
  b.black_team = 8;
  b.game_id = 2'970'943'488'001;  // identifier, but past the last creation time
  b.updated = 1;                  // 1582-10-15: before 1970
  w.add(CbhEntry{}, data, b);
  w.add(CbhEntry{}, data, CbjEntry{});
  const std::vector<uint8_t> cbh = w.cbh(), cbg = w.cbg(), cbj = w.cbj(120);
  ChessbaseDatabase db = open(cbh, cbg, cbj);

  const CbGameHeader h0 = db.game_header(0);
  EXPECT_EQ(h0.white_team, 0u);
  EXPECT_FALSE(h0.black_team);
  EXPECT_EQ(h0.game_id, 1024u);
  // The creation time comes from the identifier: 1024 / 1024 is one second after the base
  // 1,228,086,000, given in microseconds.
  EXPECT_EQ(h0.created_at, 1'228'086'001'000'000);  // 2008-11-30 23:00:01 UTC
  EXPECT_EQ(h0.updated_at, 0);

  const CbGameHeader h1 = db.game_header(1);
  EXPECT_EQ(h1.white_team, 7u);
  EXPECT_EQ(h1.black_team, 8u);
  EXPECT_EQ(h1.game_id, 2'970'943'488'001u);
  // An identifier beyond the limit loses only its creation time. It is still reported as the
  // game's id.
  EXPECT_FALSE(h1.created_at);
  EXPECT_EQ(h1.updated_at, -12'219'292'800'000'000);

  // A default extension record holds zeros for the identifier and the stamp, and both mean
  // unknown, not the start of their time scales.
  const CbGameHeader h2 = db.game_header(2);
  EXPECT_FALSE(h2.game_id);
  EXPECT_FALSE(h2.created_at);
  EXPECT_FALSE(h2.updated_at);

  // An extension that ends before a game's record gives that game nothing.
  std::vector<uint8_t> cut = cbj;
  // After the 32-byte head, game 1's record takes bytes 152 to 271, and the cut removes the last
  // one. The 119 bytes left would be enough for the smallest accepted record size, 116, but the
  // size that counts is the 120 the file declares.
  cut.resize(32 + 2 * 120 - 1);
  ChessbaseDatabase short_db = open(cbh, cbg, cut);
  EXPECT_EQ(short_db.game_header(0).game_id, 1024u);
  EXPECT_FALSE(short_db.game_header(1).game_id);
  EXPECT_FALSE(short_db.game_header(1).white_team);
}

TEST(ClassicExtension, RecordSizeBelow116IsIgnored) {
  ClassicDatabaseWriter w;
  CbjEntry a;
  a.white_team = 3;
  a.game_id = 99;
  w.add(CbhEntry{}, std::vector<uint8_t>{0x01, 0, 0, 4}, a);
  // A record size of 0 marks the extension as unusable, be it for records that are too small or,
  // as with 31 bytes, for a file shorter than its head. The games then read as if there were no
  // .cbj.
  EXPECT_EQ(open_cbj(w.cbj(115)).record_size, 0u);
  EXPECT_EQ(open_cbj(w.cbj(116)).record_size, 116u);
  EXPECT_EQ(open_cbj(std::vector<uint8_t>(31)).record_size, 0u);
  const std::vector<uint8_t> cbh = w.cbh(), cbg = w.cbg(), cbj = w.cbj(115);
  EXPECT_FALSE(open(cbh, cbg, cbj).game_header(0).white_team);
}

TEST(ClassicExtension, TimestampConversions) {
  EXPECT_FALSE(cbj_created_at(0));
  // 1023 / 1024 is 0 whole seconds, so the result is the base itself; the fraction is dropped
  // before scaling to microseconds.
  EXPECT_EQ(cbj_created_at(1023), 1'228'086'000'000'000);  // whole seconds only
  // The last identifier that still gives a time: 2,970,943,488,000 / 1024 is exactly 2,901,312,000
  // seconds. One more gives none.
  EXPECT_EQ(cbj_created_at(2'970'943'488'000),
            (2'970'943'488'000 / 1024) * 1'000'000 + 1'228'086'000'000'000);
  EXPECT_FALSE(cbj_created_at(2'970'943'488'001));
  EXPECT_FALSE(cbj_updated_at(0));
  EXPECT_EQ(cbj_updated_at(9'999'999), -12'219'292'800'000'000);
  // The division must come before the scaling. It leaves 1,844,674,407,370 seconds, which in
  // microseconds is about 1.8e18 and fits a signed 64-bit number; the raw stamp would not.
  EXPECT_EQ(cbj_updated_at(UINT64_MAX),
            static_cast<int64_t>(UINT64_MAX / 10'000'000) * 1'000'000 - 12'219'292'800'000'000);
}

}  // namespace
}  // namespace tavrik::chessbase
