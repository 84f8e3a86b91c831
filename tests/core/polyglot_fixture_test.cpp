// Keys and book moves of many positions against a book built by another Polyglot
// implementation from the same games (see tests/data/polyglot/README.md).
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "chess/board.h"
#include "game_test_support.h"
#include "polyglot/polyglot.h"
#include "support/files.h"

namespace tavrik {
namespace {

const std::string kDir = std::string(TAVRIK_SOURCE_DIR) + "/tests/data/polyglot/";

// Collects pairs of position key and book move from both sources into sets, so a pair that occurs
// in several games counts once, then looks for the elements of each set in the other.
TEST(PolyglotFixture, EveryPositionOfTheRandomGamesMatchesTheBook) {
  const std::string keys = test::read_file(kDir + "random_games.keys");
  ASSERT_FALSE(keys.empty()) << kDir;
  std::istringstream keys_in(keys);
  std::set<std::pair<uint64_t, uint16_t>> expected;
  std::string key_text, move_text;
  while (keys_in >> key_text >> move_text)
    expected.emplace(std::stoull(key_text, nullptr, 16),
                     static_cast<uint16_t>(std::stoul(move_text, nullptr, 16)));
  // The loop above ends quietly when no further pair can be read, so this floor catches a key file
  // that is cut short before the games are replayed.
  ASSERT_GT(expected.size(), 5000u);

  const std::string uci = test::read_file(kDir + "random_games.uci");
  ASSERT_FALSE(uci.empty());
  std::istringstream games_in(uci);
  std::set<std::pair<uint64_t, uint16_t>> ours;
  std::string line;
  int games = 0;
  while (std::getline(games_in, line)) {
    ++games;
    chess::Board board = chess::Board::startpos();
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      const std::optional<chess::Move> m = testing::find_move(board, word);
      ASSERT_TRUE(m) << "game " << games << ": " << word;
      // A book entry joins a position with the move made from it, so the key must be taken before
      // play changes the board.
      ours.emplace(polyglot_key(board), polyglot_move(*m));
      board.play(*m);
    }
  }
  EXPECT_EQ(games, 56);

  // Report a few differences rather than two huge sets.
  int shown = 0;
  for (const auto& e : expected)
    if (!ours.count(e) && shown++ < 10)
      ADD_FAILURE() << std::hex << "missing " << e.first << " " << e.second;
  for (const auto& e : ours)
    if (!expected.count(e) && shown++ < 20)
      ADD_FAILURE() << std::hex << "unexpected " << e.first << " " << e.second;
  // Equal sizes alone would not prove equal sets; the loops above look up the elements, and this
  // line adds the two totals when they differ.
  EXPECT_EQ(ours.size(), expected.size());
}

}  // namespace
}  // namespace tavrik
