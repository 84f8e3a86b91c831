// The 2CB index file and record frame: the revision judgement, record size and count,
// the time and date conversions, and the frame bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chessbase/twocb/index_file.h"
#include "chessbase/twocb/record_frame.h"

namespace tavrik::chessbase {
namespace {

// Builds the shortest header that gets judged: the revision sits at offset 4 and the record size
// at 10 and 11, low byte first, so 300 is stored as 2C 01.
std::vector<uint8_t> head(uint8_t revision, uint16_t record_size) {
  std::vector<uint8_t> h(20, 0);
  h[4] = revision;
  h[10] = static_cast<uint8_t>(record_size);
  h[11] = static_cast<uint8_t>(record_size >> 8);
  return h;
}

TEST(TwoCbIndex, RevisionJudgement) {
  EXPECT_FALSE(judge_2cbh_revision(head(0, 192)));
  EXPECT_FALSE(judge_2cbh_revision(head(1, 208)));
  // Read as a header, this fill would give revision 255 and be refused, so the false result shows
  // that the length is tested first.
  const std::vector<uint8_t> short_head(19, 0xFF);
  EXPECT_FALSE(judge_2cbh_revision(short_head));  // nothing to judge

  struct Refused {
    uint8_t revision;
    uint16_t size;
  };
  // Revision and size are judged as a pair: 208 and 192 are each accepted with the other revision.
  for (const Refused r : {Refused{0, 208}, Refused{1, 192}, Refused{2, 192}, Refused{2, 300}}) {
    const std::optional<UnsupportedRevision> refused = judge_2cbh_revision(head(r.revision, r.size));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->revision, r.revision);
    EXPECT_EQ(refused->record_size, r.size);
  }
  EXPECT_EQ(supported_2cbh_revisions(), "0 (192-byte records) and 1 (208-byte records)");
}

TEST(TwoCbIndex, RecordSizeAndCount) {
  EXPECT_EQ(twocb_record_size(head(1, 208)), 208u);
  EXPECT_EQ(twocb_record_size(head(0, 100)), 192u);  // never below 192
  // The size's high byte would be at offset 11, just past this input, so the minimum is returned.
  EXPECT_EQ(twocb_record_size(std::vector<uint8_t>(11, 0xFF)), 192u);
  EXPECT_EQ(twocb_game_count(0, 192), 0u);
  EXPECT_EQ(twocb_game_count(191, 192), 0u);
  // The count is whole records less one, never below zero: 5 * 192 + 7 bytes hold five records and
  // give 4.
  EXPECT_EQ(twocb_game_count(208, 208), 0u);
  EXPECT_EQ(twocb_game_count(2 * 208 - 1, 208), 0u);
  EXPECT_EQ(twocb_game_count(2 * 208, 208), 1u);
  EXPECT_EQ(twocb_game_count(5 * 192 + 7, 192), 4u);
}

TEST(TwoCbIndex, TimesAndDates) {
  EXPECT_EQ(twocb_created_at(1024), 1'228'086'001'000'000LL);  // 2008-11-30 23:00:01 UTC
  EXPECT_EQ(twocb_created_at(1023), 1'228'086'000'000'000LL);  // whole seconds only
  EXPECT_EQ(twocb_created_at(0), std::nullopt);
  EXPECT_TRUE(twocb_created_at(2'970'943'488'000ULL).has_value());
  // Still the same whole second as the value above, so the limit applies to the raw 1/1024-second
  // count.
  EXPECT_EQ(twocb_created_at(2'970'943'488'001ULL), std::nullopt);

  EXPECT_EQ(twocb_updated_at(0), std::nullopt);
  EXPECT_EQ(twocb_updated_at(122'192'928'000'000'000ULL), 0);  // 1970-01-01
  // Input is in 100 ns steps from 1582-10-15, output in microseconds from 1970; ten million steps
  // are one second.
  EXPECT_EQ(twocb_updated_at(10'000'000), -12'219'292'799'000'000LL);  // before 1970

  EXPECT_EQ(twocb_packed_date(511), std::nullopt);
  EXPECT_EQ(twocb_packed_date(2024u << 9), 20240000u);
  EXPECT_EQ(twocb_packed_date(2024u << 9 | 5u << 5 | 17u), 20240517u);
  EXPECT_EQ(twocb_packed_date(512), 10000u);
  // Year 9999, month 15, day 31: the year is bounded, but month and day pass through unchecked.
  EXPECT_EQ(twocb_packed_date(5'119'999), 99991531u);
  EXPECT_EQ(twocb_packed_date(5'120'000), std::nullopt);
}

// The 26 header bytes are not counted in the stored length, so length 10 makes a 36-byte frame.
std::vector<uint8_t> frame_file(uint32_t length, size_t extra) {
  std::vector<uint8_t> f(26 + length + extra, 0xAB);
  for (int i = 0; i < 8; ++i) f[i] = static_cast<uint8_t>(kRecordMagic >> (8 * i));
  for (int i = 0; i < 4; ++i) f[8 + i] = static_cast<uint8_t>(length >> (8 * i));
  return f;
}

TEST(TwoCbFrame, BoundsOfTheFrame) {
  std::vector<uint8_t> f = frame_file(10, 0);
  auto whole = read_framed_record(f, 0);
  ASSERT_TRUE(whole.is_ok());
  EXPECT_EQ(whole->size(), 36u);
  EXPECT_TRUE(has_record_magic(*whole));
  EXPECT_EQ(frame_length(*whole), 10u);

  EXPECT_EQ(read_framed_record(f, f.size()).status().message(), "record at 36 is past the end of the file");
  // Six bytes remain, too few for a header, which gives the same message as a start beyond the
  // file.
  EXPECT_EQ(read_framed_record(f, 30).status().message(), "record at 30 is past the end of the file");
  // Adding 26 to this offset would wrap to 18, which lies inside the file.
  EXPECT_EQ(read_framed_record(f, 0xFFFFFFFFFFFFFFF8ULL).status().message(),
            "record at 18446744073709551608 is past the end of the file");
  f.pop_back();  // the frame now ends one byte past the file
  EXPECT_EQ(read_framed_record(f, 0).status().message(), "record at 0 runs past the end of the file");

  // A length near 2^32 must not wrap when 26 is added.
  std::vector<uint8_t> huge = frame_file(0, 0);
  // In 32 bits the sum would be 25, which would seem to fit this 26-byte file.
  for (int i = 0; i < 4; ++i) huge[8 + i] = 0xFF;
  EXPECT_EQ(read_framed_record(huge, 0).status().message(), "record at 0 runs past the end of the file");

  std::vector<uint8_t> no_magic = frame_file(2, 0);
  no_magic[0] ^= 1;
  // Reading a frame checks bounds only, so callers must test the magic themselves.
  EXPECT_FALSE(has_record_magic(*read_framed_record(no_magic, 0)));
}

}  // namespace
}  // namespace tavrik::chessbase
