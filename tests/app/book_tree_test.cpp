/*
 * Feeds short PGN texts through read_pgn_stream and checks which moves land in the resulting
 * BookTree. The helpers turn UCI strings into the same position keys and packed moves that the
 * tree stores, so an expectation can look up one exact (key, move) pair. The cases cover
 * variations, token forms, the game limit, the filter and a compressed file cut short.
 */
#include "book/book_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book_test_util.h"
#include "chess/board.h"
#include "polyglot/polyglot.h"

namespace tavrik {
namespace {

// Tags that pass the filter settings used below. The closing blank line ends the tag section, so
// movetext can be appended directly.
const std::string kHeader =
    "[Event \"Rated Blitz game\"]\n[WhiteElo \"2000\"]\n[BlackElo \"2000\"]\n[TimeControl \"180+0\"]\n\n";

BookTree tally_text(const std::string& pgn, uint32_t max_ply = 20, std::optional<uint64_t> limit = std::nullopt) {
  test::TempDir dir("book-tree");
  test::write_file(dir.file("t.pgn"), pgn);
  auto in = book_test::open_or_null(dir.file("t.pgn"), 1);
  BookTree tree = new_book_tree(1800, 180, max_ply);
  read_pgn_stream(*in, tree, limit);
  return tree;
}

// Replays the moves from the start position by matching each UCI string against the legal moves. A
// string that matches none is skipped, and the key is then that of the shorter line.
uint64_t key_after(const std::vector<std::string>& ucis) {
  chess::Board b = chess::Board::startpos();
  for (const auto& u : ucis) {
    chess::MoveList legal;
    b.legal_moves(legal);
    for (const auto& m : legal)
      if (chess::Board::uci(m) == u) {
        b.play(m);
        break;
      }
  }
  return polyglot_key(b);
}

// Packs the target square in the low six bits and the origin above it, with squares numbered a1 =
// 0 to h8 = 63. For e2e4: 28 | 12 << 6 = 796. A promotion letter would be ignored.
uint16_t pmove(const std::string& uci) {
  const auto sq = [&](size_t i) { return static_cast<uint16_t>((uci[i] - 'a') + 8 * (uci[i + 1] - '1')); };
  return static_cast<uint16_t>(sq(2) | sq(0) << 6);
}

// An absent pair reads as 0, the same as never counted.
uint64_t count_of(const BookTree& t, uint64_t key, uint16_t move) {
  const uint64_t* c = t.move_counts.find(key, move);
  return c ? *c : 0;
}

TEST(BookTree, CountsTheMainLineOnly) {
  const BookTree t = tally_text(kHeader + "1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *\n");
  EXPECT_EQ(t.games_read, 1u);
  EXPECT_EQ(t.accepted_games, 1u);
  EXPECT_EQ(t.move_counts.size(), 3u);
  EXPECT_EQ(count_of(t, key_after({}), pmove("e2e4")), 1u);
  EXPECT_EQ(count_of(t, key_after({"e2e4"}), pmove("e7e5")), 1u);
  EXPECT_EQ(count_of(t, key_after({"e2e4", "e7e5"}), pmove("g1f3")), 1u);
  EXPECT_EQ(t.positions.at(key_after({})), 0);
  EXPECT_EQ(t.positions.at(key_after({"e2e4", "e7e5"})), 2);
  // The keys are the standard Polyglot ones.
  EXPECT_EQ(key_after({}), 0x463b96181691fc9cULL);
  EXPECT_EQ(key_after({"e2e4"}), 0x823c9b50fd114196ULL);
}

TEST(BookTree, TokenForms) {
  struct Case {
    const char* movetext;
    size_t counted;
  };
  const std::vector<Case> cases = {
      {"1. e4 Zz9 2. Nf3 *", 1},          // unreadable SAN stops the game's counting
      {"12.e4 12...e5 Nf3 *", 3},         // glued move numbers
      {"1. e4!? !? e5?! $2 2. Nf3 *", 3},  // glyphs on moves and alone
      {"1. e4 { c5 } e5 ; Nf3\n2. Nf3 *", 3},
      {"1. e4 -- 2. Nf3 *", 1},  // a null move ends the counting
      {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0", 6},
      {"1. e4 e5 2. Ke2 Ke7 3. Ke1 Ke8 4. Ke2 Ke7 5. Ke1 Ke8 6. Ke2 Ke7 *", 10},  // max_ply 10
  };
  for (const auto& c : cases) {
    const BookTree t = tally_text(kHeader + c.movetext + "\n", 10);
    // Counts are summed because repeated positions share an entry: in the king shuffle, plies 4
    // and 8 are the same move from the same position.
    uint64_t total = 0;
    t.move_counts.for_each([&](uint64_t, uint16_t, uint64_t n) { total += n; });
    EXPECT_EQ(total, c.counted) << c.movetext;
  }
}

TEST(BookTree, LimitsAndGameBoundaries) {
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += kHeader + "1. e4 e5 *\n\n";
  EXPECT_EQ(tally_text(ten, 20, 0).games_read, 0u);
  const BookTree three = tally_text(ten, 20, 3);
  EXPECT_EQ(three.games_read, 3u);
  EXPECT_EQ(count_of(three, key_after({}), pmove("e2e4")), 3u);
  EXPECT_EQ(tally_text(ten, 20, 100).games_read, 10u);
  // A byte-order mark and CRLF line ends change nothing; a game without tags is read but
  // fails the filter; a game from a set-up position is not counted.
  std::string mixed = "\xEF\xBB\xBF" + kHeader + "1. d4 *\r\n\r\n1. e4 *\n\n" + kHeader.substr(0, kHeader.size() - 1) +
                      "[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n\n1. c4 *\n";
  // The set-up game's FEN is the normal start position, so the tag alone excludes it. Its header
  // drops the blank line to keep FEN among the tags.
  const BookTree t = tally_text(mixed);
  EXPECT_EQ(t.games_read, 3u);
  EXPECT_EQ(t.accepted_games, 1u);
  EXPECT_EQ(count_of(t, key_after({}), pmove("d2d4")), 1u);
  EXPECT_EQ(t.move_counts.size(), 1u);
}

TEST(BookTree, AReadErrorEndsTheInputQuietly) {
  test::TempDir dir("book-tree");
  std::string games;
  for (int i = 0; i < 3000; ++i) games += kHeader + "1. e4 e5 *\n\n";
  // About 290 KB of text spans several zstd blocks (128 KB at most each), so cutting the tail
  // leaves earlier blocks decodable.
  std::string frame = book_test::zstd_frame(games);
  test::write_file(dir.file("cut.pgn.zst"), frame.substr(0, frame.size() - 4));
  auto in = book_test::open_or_null(dir.file("cut.pgn.zst"), 1);
  BookTree tree = new_book_tree(1800, 180, 20);
  read_pgn_stream(*in, tree, std::nullopt);
  // The games before the damage are read; the rest is dropped without a word.
  EXPECT_GT(tree.games_read, 0u);
  EXPECT_LT(tree.games_read, 3000u);
}

}  // namespace
}  // namespace tavrik
