// Damaged databases of both generations: seeded random damage to any one part must never
// crash the converter or lose count of a game record, and what is imported stays whole.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "chessbase/convert/convert_game.h"
#include "core/chessbase/convert_fixtures.h"
#include "support/byte_mutation.h"
#include "support/chessbase/recorded_import.h"

namespace tavrik::chessbase {
namespace {

using convert_test::Bytes;

// Converts every game record and checks the counts and rows agree.
void convert_and_check(const ChessbaseSource& source) {
  chessbase::GameDecodeScratch scratch;
  // A nonzero start, so that the id check below also proves the offset is applied: the first id is
  // 1001.
  const int32_t offset = 1000;
  test::RecordedImport state(offset);
  uint64_t game_records = 0, skipped = 0, replay_drops = 0;
  // This first pass converts each game directly, to count two outcomes that the recorded import is
  // not asked for: skipped games and moves that failed to encode. Records that are not games stay
  // out of the total.
  for (uint64_t i = 0; i < source.game_count(); ++i) {
    const CbGameHeader h = source.game_header(i);
    if (h.kind != CbRecordKind::game) continue;
    ++game_records;
    const CbConvertedGame g = convert_chessbase_record(source, i, h, scratch);
    if (g.outcome == CbGameOutcome::skipped) ++skipped;
    if (g.outcome == CbGameOutcome::move_encode_error) ++replay_drops;
  }
  ASSERT_TRUE(test::read_chessbase_records(state, source));
  // Every game record must end in exactly one of the three groups, however badly the input is
  // damaged.
  EXPECT_EQ(state.games + state.errors + skipped, game_records);
  EXPECT_EQ(state.game_rows.size(), state.games);
  EXPECT_EQ(state.stderr_lines.size(), state.errors);
  EXPECT_LE(state.truncated, state.games);
  // A game dropped because its moves would not encode has already taken an id, unlike one dropped
  // while decoding. With 2 rows and 1 such drop the next id is 1000 + 1 + 3 = 1004.
  EXPECT_EQ(state.next_game_id, int64_t{offset} + 1 + static_cast<int64_t>(state.games + replay_drops));
  std::set<int32_t> ids;
  for (const GameRow& row : state.game_rows) {
    EXPECT_TRUE(ids.insert(row.game_id).second);
    ASSERT_TRUE(row.move_count);
    // The encoded tree needs at least one element for each main line move. A negative count would
    // turn into a huge size_t and fail too.
    EXPECT_LE(static_cast<size_t>(*row.move_count), row.move_tree.size());
  }
  // No game has id 0, so the first row is never compared with a predecessor.
  int32_t last_game = 0, last_move = -1;
  for (const AnnotationRow& a : state.annotation_rows) {
    EXPECT_TRUE(ids.count(a.game_id)) << a.game_id;
    if (a.game_id == last_game) {
      // Strictly rising: within a game, a second row for the same move would fail as well as one
      // out of order.
      EXPECT_GT(a.move_id, last_move);
    }
    last_game = a.game_id;
    last_move = a.move_id;
  }
}

TEST(ConvertMutation, DamagedClassicPartsNeverLoseAGame) {
  const convert_test::ClassicFixture clean = convert_test::classic_fixture();
  // The fixed seed makes each run repeat the same damage, so the round number in the trace is
  // enough to find a failing case again.
  std::mt19937 rng(20261227);
  for (int round = 0; round < 1500; ++round) {
    // A fresh copy each round keeps damage from piling up. The pointers below must refer to this
    // copy, not to the clean fixture.
    convert_test::ClassicFixture f = clean;
    Bytes* parts[] = {&f.cbh, &f.cbg, &f.cba, &f.cbj, &f.cbp, &f.cbt, &f.cbc, &f.cbe};
    // The modulus has to match the length of the array above.
    Bytes& part = *parts[rng() % 8];
    part = tavrik::test::mutate_bytes(part, rng);
    SCOPED_TRACE(round);
    convert_and_check(f.source());
    // A fatal failure leaves only convert_and_check(), so the loop has to stop itself here. Failed
    // EXPECTs let the remaining rounds run.
    if (HasFatalFailure()) return;
  }
}

TEST(ConvertMutation, DamagedTwoCbPartsNeverLoseAGame) {
  const convert_test::TwoCbFixture clean = convert_test::twocb_fixture();
  std::mt19937 rng(1227);
  for (int round = 0; round < 1500; ++round) {
    convert_test::TwoCbFixture f = clean;
    // Four parts in this generation, hence the modulus 4 below.
    Bytes* parts[] = {&f.index, &f.games, &f.annotations, &f.names};
    Bytes& part = *parts[rng() % 4];
    part = tavrik::test::mutate_bytes(part, rng);
    SCOPED_TRACE(round);
    convert_and_check(f.source());
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace tavrik::chessbase
