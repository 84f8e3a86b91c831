// Damaged classic records: nesting bounds, record ends before their starts, lengths and
// offsets that reach past their record or file.
#include <gtest/gtest.h>

#include <vector>

#include "chessbase/classic/chessbase_database.h"
#include "chessbase/classic/piece_slots.h"
#include "core/chessbase/classic_test_util.h"
#include "support/chessbase/classic_database_writer.h"
#include "support/chessbase/classic_game_writer.h"

namespace tavrik::chessbase {
namespace {

using classic_test::decode;
using classic_test::issues_text;
using classic_test::items_text;
using classic_test::record;

// n line openings in mode 0 (the counter stays at 0: openings are no plies).
std::vector<uint8_t> one_byte_openings(size_t n) {
  return std::vector<uint8_t>(n, test::encode_cbg_byte(0, kOpBeginLine, 0));
}

// n words in mode 1, each opening a line with a null move.
std::vector<uint8_t> two_byte_openings(size_t n) {
  std::vector<uint8_t> out;
  for (size_t k = 0; k < n; ++k) {
    out.push_back(test::encode_cbg_byte(1, 0x80, static_cast<uint8_t>(k)));
    out.push_back(test::encode_cbg_byte(1, 0x00, static_cast<uint8_t>(k)));
  }
  return out;
}

TEST(ClassicFaults, NestingIsBoundedInBothEncodings) {
  Result<DecodedGame> at_limit = decode(record(0x00, {}, one_byte_openings(10000)));
  ASSERT_TRUE(at_limit) << at_limit.status().message();
  EXPECT_EQ(at_limit->moves.size(), 0u);  // empty lines only
  EXPECT_EQ(decode(record(0x00, {}, one_byte_openings(10001))).status().message(),
            "Variation nesting too deep");

  Result<DecodedGame> words = decode(record(0x01, {}, two_byte_openings(10000)));
  ASSERT_TRUE(words) << words.status().message();
  EXPECT_EQ(words->issues.size(), 1u);  // trailing bytes: the lines never close
  EXPECT_EQ(decode(record(0x01, {}, two_byte_openings(10001))).status().message(),
            "Variation nesting too deep");
}

TEST(ClassicFaults, RecordOfSixteenMegabytesOfOpeningsFailsQuickly) {
  // As long as a record can be; each opening would keep a board copy without the bound.
  std::vector<uint8_t> moves = one_byte_openings((1u << 24) - 5);
  EXPECT_EQ(decode(record(0x00, {}, moves)).status().message(), "Variation nesting too deep");
}

TEST(ClassicFaults, RecordEndingBeforeItsStartIsRefused) {
  chessbase::GameDecodeScratch scratch;
  test::ClassicDatabaseWriter w;
  const auto game = test::cbg_game_record(test::game_items("e2e4 e7e5"), {});
  ASSERT_TRUE(game);
  w.add(test::CbhEntry{}, *game);
  test::CbhEntry back;
  back.cbg_offset = 5;  // the next record claims to start before this one
  w.add(back, {});
  const std::vector<uint8_t> cbh = w.cbh(), cbg = w.cbg();
  ChessbaseDatabase db(ClassicFiles{cbh, cbg, {}, {}}, EntityMaps{});
  EXPECT_EQ(db.decode_game(0, scratch).status().message(), "CBG record ends before its start");
}

TEST(ClassicFaults, LengthsReachingPastTheRecordAreCut) {
  const auto game = test::cbg_game_record(test::game_items("e2e4 e7e5 g1f3"), {});
  ASSERT_TRUE(game);
  // A length far beyond the file: the record ends with the file.
  std::vector<uint8_t> bytes = *game;
  bytes[1] = bytes[2] = bytes[3] = 0xFF;
  Result<DecodedGame> whole = decode_cbg_game(bytes, 0, bytes.size());
  ASSERT_TRUE(whole);
  EXPECT_EQ(items_text(whole->moves), "e2e4 e7e5 g1f3");
  // The next record's start cuts it: two moves, then the bytes end.
  Result<DecodedGame> cut = decode_cbg_game(bytes, 0, 6);
  ASSERT_TRUE(cut);
  EXPECT_EQ(items_text(cut->moves), "e2e4 e7e5");
  EXPECT_EQ(issues_text(cut->issues), "trailing_bytes 0 2 2");
  // A length below the head: no moves at all.
  std::vector<uint8_t> tiny = *game;
  tiny[1] = tiny[2] = 0;
  tiny[3] = 2;
  Result<DecodedGame> none = decode(tiny);
  ASSERT_TRUE(none);
  EXPECT_EQ(items_text(none->moves), "");
  // A setup block cut short by the record's end.
  std::vector<uint8_t> setup = record(0x40, std::vector<uint8_t>(28), {});
  EXPECT_EQ(decode_cbg_game(setup, 0, 20).status().message(),
            "Setup position error: Setup position too short");
}

TEST(ClassicFaults, OffsetsPastTheFile) {
  chessbase::GameDecodeScratch scratch;
  test::ClassicDatabaseWriter w;
  test::CbhEntry far;
  far.cbg_offset = 0xFFFFFFFF;
  w.add(far, {});
  const std::vector<uint8_t> cbh = w.cbh(), cbg = w.cbg();
  ChessbaseDatabase db(ClassicFiles{cbh, cbg, {}, {}}, EntityMaps{});
  EXPECT_EQ(db.game_header(0).kind, CbRecordKind::game);
  EXPECT_EQ(db.decode_game(0, scratch).status().message(), "CBG offset out of bounds");
  EXPECT_EQ(db.decode_game(1, scratch).status().code(),
            StatusCode::internal_error);  // beyond the index
}

TEST(ClassicFaults, ModesTenAndElevenFallBackToTheShortFiller) {
  const chess::Board start = chess::Board::startpos();
  for (int mode : {10, 11}) {
    for (int filler : {8, 4}) {
      test::CbgWriteOptions options;
      options.mode = mode;
      options.setup = start;
      options.setup_filler = filler;
      const auto rec = test::cbg_game_record(test::game_items("e2e4 ( d2d4 ) e7e5 g1f3"), options);
      ASSERT_TRUE(rec);
      Result<DecodedGame> g = decode(*rec);
      ASSERT_TRUE(g) << g.status().message();
      EXPECT_EQ(items_text(g->moves), "e2e4 ( d2d4 ) e7e5 g1f3") << mode << " " << filler;
      EXPECT_EQ(issues_text(g->issues), "") << mode << " " << filler;
    }
  }
}

}  // namespace
}  // namespace tavrik::chessbase
