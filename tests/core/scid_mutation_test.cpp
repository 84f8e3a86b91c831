// Damaged SCID files: seeded random mutations of the real fixture must never crash, hang
// or lose count (a deeper search lives in fuzz/scid_fuzz.cpp).
#include <gtest/gtest.h>

#include <random>

#include "core/scid_test_support.h"
#include "support/files.h"
#include "support/scid_decode_run.h"
#include "scid/scid4_index.h"
#include "scid/scid4_name_base.h"
#include "scid/scid5_name_base.h"
#include "support/byte_mutation.h"

namespace tavrik {
namespace {

using namespace test;

// Only the game bytes are damaged. The index and names come from the intact fixture, so the
// offsets and lengths stay plausible while the records they point at may hold anything.
TEST(ScidMutation, GameRecordsCountEveryCall) {
  const std::vector<ScidIndexEntry> index = read_si4(test::read_bytes(fixture("games.si4")));
  const Bytes games = test::read_bytes(fixture("games.sg4"));
  const ScidNameBase names = read_sn4(test::read_bytes(fixture("games.sn4")), "games.sn4").value();
  // The seed is fixed, so a failing round fails again on the next run.
  std::mt19937 rng(20240229);
  for (int round = 0; round < 3000; ++round) {
    const Bytes damaged = tavrik::test::mutate_bytes(games, rng);
    // Even rounds pass true and odd rounds false, so each setting meets 1500 damaged files.
    ScidDecodeRun state(0, round % 2 == 0);
    for (const ScidIndexEntry& e : index) decode_scid_into(state, e, names, damaged);
    // Each index entry must end as exactly one game or one error; a silently skipped record breaks
    // this sum.
    EXPECT_EQ(state.counters.games + state.counters.errors, index.size());
    EXPECT_EQ(state.game_rows.size(), state.counters.games);
    for (const GameRow& row : state.game_rows) EXPECT_LE(row.move_tree.size(), damaged.size());
  }
}

TEST(ScidMutation, NameBasesNeverCrash) {
  const Bytes sn4 = test::read_bytes(fixture("games.sn4"));
  Bytes sn5;
  const ScidNameBase names = read_sn4(sn4, "games.sn4").value();
  // The .sn5 input is built from the fixture's player names, all as kind 0.
  for (const std::string& name : names.players) put_sn5(sn5, 0, name);
  std::mt19937 rng(7);
  for (int round = 0; round < 5000; ++round) {
    const Result<ScidNameBase> r = read_sn4(tavrik::test::mutate_bytes(sn4, rng), "games.sn4");
    // A refusal is an acceptable outcome for damaged bytes, so only a successful read is checked
    // further.
    if (r) {
      EXPECT_LE(r->players.size(), sn4.size());
    }
    const ScidNameBase n = read_sn5(tavrik::test::mutate_bytes(sn5, rng));
    // A .sn5 record takes at least one byte even for an empty name, so the names read cannot
    // outnumber the bytes given.
    EXPECT_LE(n.players.size() + n.events.size() + n.sites.size() + n.rounds.size(), sn5.size() + 4);
  }
}

}  // namespace
}  // namespace tavrik
