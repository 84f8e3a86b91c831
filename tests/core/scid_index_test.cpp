// The SCID index readers: entry fields of both versions, bit packing at field edges, and
// file lengths around whole entries.
#include <gtest/gtest.h>

#include "core/scid_test_support.h"
#include "support/files.h"
#include "scid/scid4_index.h"
#include "scid/scid5_index.h"

namespace tavrik {
namespace {

using namespace test;

ScidIndexEntry full_entry() {
  ScidIndexEntry e;
  e.game_offset = 0x12345678;
  e.game_length = 0x1ABCD;  // bit 16 set
  e.white = 0xA1234;
  e.black = 0x5FFFF;
  e.event = 0x71111;
  e.site = 0x62222;
  e.round = 0x33333;
  e.date = packed_date(2021, 3, 14);
  e.event_date = 0xABC;
  e.white_elo = 0xFED;
  e.black_elo = 0x123;
  e.eco = 0xBEEF;
  e.result = 3;
  return e;
}

void expect_same(const ScidIndexEntry& a, const ScidIndexEntry& b) {
  EXPECT_EQ(a.game_offset, b.game_offset);
  EXPECT_EQ(a.game_length, b.game_length);
  EXPECT_EQ(a.white, b.white);
  EXPECT_EQ(a.black, b.black);
  EXPECT_EQ(a.event, b.event);
  EXPECT_EQ(a.site, b.site);
  EXPECT_EQ(a.round, b.round);
  EXPECT_EQ(a.date, b.date);
  EXPECT_EQ(a.event_date, b.event_date);
  EXPECT_EQ(a.white_elo, b.white_elo);
  EXPECT_EQ(a.black_elo, b.black_elo);
  EXPECT_EQ(a.eco, b.eco);
  EXPECT_EQ(a.result, b.result);
}

TEST(ScidIndex, Si4EntryFieldsAtTheirWidestValues) {
  const ScidIndexEntry e = full_entry();
  const std::vector<ScidIndexEntry> read = read_si4(si4_file({e, ScidIndexEntry{}}));
  ASSERT_EQ(read.size(), 2u);
  expect_same(read[0], e);
  expect_same(read[1], ScidIndexEntry{});
}

TEST(ScidIndex, Si4SingleBytes) {
  Bytes entry(47, 0);
  entry[4] = 0x00;
  entry[5] = 0x01;
  entry[6] = 0x80;  // length bit 16; the other bits are not read
  entry[21] = 0x30;
  Bytes file(182, 0xEE);  // the header is not read
  file.insert(file.end(), entry.begin(), entry.end());
  ScidIndexEntry e = read_si4(file).at(0);
  EXPECT_EQ(e.game_length, 65537u);
  EXPECT_EQ(e.result, 3);
  file[182 + 21] = 0x40;  // 64 and above: no result
  file[182 + 6] = 0x7F;
  e = read_si4(file).at(0);
  EXPECT_EQ(e.result, 0);
  EXPECT_EQ(e.game_length, 1u);
  file[182 + 29] = 0xF1;  // the high nibble is not part of the rating
  EXPECT_EQ(read_si4(file).at(0).white_elo, 0x100);
}

TEST(ScidIndex, Si4EntryCountFromLength) {
  for (const auto& [length, count] : std::vector<std::pair<size_t, size_t>>{
           {0, 0}, {181, 0}, {182, 0}, {228, 0}, {229, 1}, {275, 1}, {276, 2}}) {
    EXPECT_EQ(read_si4(Bytes(length, 0)).size(), count) << length;
  }
}

TEST(ScidIndex, Si5EntryFieldsAtTheirWidestValues) {
  ScidIndexEntry e = full_entry();
  e.white = 0x0FFFFFFF;
  e.black = 0x0ABCDEF1;
  e.event = 0x0123456;
  e.site = 0xFFFFFFFF;
  e.round = 0x7FFFFFFF;
  e.event_date = packed_date(2021, 3, 10);
  e.game_offset = 0x7FFF'FFFFFFFFull;  // 47 bits
  const std::vector<ScidIndexEntry> read = read_si5(si5_file({e}));
  ASSERT_EQ(read.size(), 1u);
  expect_same(read[0], e);
}

TEST(ScidIndex, Si5SingleBytes) {
  Bytes file(56, 0);
  file[33] = 0x81;  // length bit 0 and offset bit 40
  file[3] = 0xF0;   // white id bits 28-31 are not read
  file[19] = 0x80;  // round id bit 31 is not read
  file[46] = 0xFE;  // result in bits 0-1 only
  const ScidIndexEntry e = read_si5(file).at(0);
  EXPECT_EQ(e.game_length, 1u);
  EXPECT_EQ(e.game_offset, uint64_t{1} << 40);
  EXPECT_EQ(e.white, 0u);
  EXPECT_EQ(e.round, 0u);
  EXPECT_EQ(e.result, 2);
  EXPECT_EQ(read_si5(Bytes(55, 0)).size(), 0u);
  EXPECT_EQ(read_si5(Bytes(111, 0)).size(), 1u);
  EXPECT_EQ(read_si5(Bytes(112, 0)).size(), 2u);
}

TEST(ScidIndex, RealSi4Fixture) {
  const std::vector<ScidIndexEntry> entries = read_si4(test::read_bytes(fixture("games.si4")));
  ASSERT_EQ(entries.size(), 8u);
  const ScidIndexEntry& first = entries[0];
  EXPECT_EQ(first.game_offset, 0u);
  EXPECT_EQ(first.date, packed_date(2021, 3, 14));
  EXPECT_EQ(first.white_elo, 2400);
  EXPECT_EQ(first.black_elo, 2350);
  EXPECT_EQ(first.result, 1);
  EXPECT_NE(first.eco, 0);
  // Records follow one another in the game file.
  for (size_t i = 1; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].game_offset, entries[i - 1].game_offset + entries[i - 1].game_length);
  }
  EXPECT_EQ(entries[3].result, 2);
  EXPECT_EQ(entries[4].result, 3);
  EXPECT_EQ(entries[2].result, 0);
}

}  // namespace
}  // namespace tavrik
