// Random legal games (lines, null moves, promotions, castling, en passant) written in every
// mode, with and without a setup block, read back through the database: the same moves.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chessbase/classic/chessbase_database.h"
#include "core/chessbase/classic_test_util.h"
#include "support/chessbase/classic_database_writer.h"
#include "support/chessbase/classic_game_writer.h"

namespace tavrik::chessbase {
namespace {

using test::GameItem;

// What the random games hold, to make sure every kind of move is exercised.
struct Seen {
  int promotions = 0, castlings = 0, en_passants = 0, nulls = 0, lines = 0;
};
// Shared because random_line calls itself and adds to the same totals at all depths.
// RandomGamesReadBackUnchanged resets it at its start, so the totals it checks belong to one mode.
Seen seen;

// Must run before m is played, since it reads both squares on the old board. Castling is encoded
// as the king moving onto its own rook, for example e1 to h1. En passant is a pawn changing file
// onto an empty square.
void count(const chess::Board& b, chess::Move m) {
  const chess::Piece p = b.piece_at(m.from);
  const chess::Piece t = b.piece_at(m.to);
  if (m.promo != chess::kNoKind) ++seen.promotions;
  if (p.kind == chess::kKing && t.kind == chess::kRook && t.color == p.color) ++seen.castlings;
  if (p.kind == chess::kPawn && chess::file_of(m.from) != chess::file_of(m.to) && t.empty())
    ++seen.en_passants;
}

// Uses the same three tests as count(), so the moves that random_line prefers are the ones the
// totals look for.
bool is_special(const chess::Board& b, chess::Move m) {
  const chess::Piece p = b.piece_at(m.from);
  const chess::Piece t = b.piece_at(m.to);
  if (m.promo != chess::kNoKind) return true;
  if (p.kind == chess::kKing && t.kind == chess::kRook && t.color == p.color) return true;
  return p.kind == chess::kPawn && chess::file_of(m.from) != chess::file_of(m.to) && t.empty();
}

// Appends a line of up to `plies` plies from `board`; alternatives nest up to depth 3.
void random_line(std::mt19937& rng, chess::Board board, int plies, int depth,
                 std::vector<GameItem>& out) {
  chess::MoveList list;
  for (int i = 0; i < plies; ++i) {
    board.legal_moves(list);
    if (list.size == 0) return;
    // Alternatives replace the move about to be played, so they need the position before it.
    const chess::Board before = board;
    // Passing while in check is not legal, so null moves wait for a quiet position. The continue
    // also skips the code for alternatives, so none is opened right after a null move.
    if (!board.in_check() && rng() % 25 == 0) {
      board.play_null();
      ++seen.nulls;
      out.push_back({GameItem::kNull, {}});
      continue;
    }
    std::vector<chess::Move> special;
    for (const chess::Move& m : list) {
      if (is_special(board, m)) special.push_back(m);
    }
    // When special moves exist, about half the picks come from them. A plain uniform pick would
    // seldom reach castling or en passant.
    const chess::Move m = !special.empty() && rng() % 2 ? special[rng() % special.size()]
                                                        : list.moves[rng() % list.size];
    count(board, m);
    out.push_back({GameItem::kMove, m});
    board.play(m);
    if (depth < 3) {
      // The draw is part of the loop condition: one alternative comes about once in 7 moves, a
      // second about once in 49.
      for (int alt = 0; alt < 2 && rng() % 7 == 0; ++alt) {
        out.push_back({GameItem::kBegin, {}});
        ++seen.lines;
        // Drawn from the list made before m was played, so it is legal in `before`. It may equal m
        // itself, which gives a line that repeats the main move. This first move is not passed to
        // count().
        const chess::Move first = list.moves[rng() % list.size];
        chess::Board b = before;
        out.push_back({GameItem::kMove, first});
        b.play(first);
        // The length may be 0, which leaves a line holding just its first move.
        random_line(rng, b, static_cast<int>(rng() % 8), depth + 1, out);
        out.push_back({GameItem::kEnd, {}});
      }
    }
  }
}

// Start positions rich in promotions, castling and en passant.
const char* const kStarts[] = {
    nullptr,  // the standard position, no setup block
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/pPp2ppp/8/3pP3/8/8/PpP2PPP/R3K2R w KQkq d6 0 12",
    "k7/4PPPP/8/8/8/8/pppp4/7K w - - 0 40",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 20",
};

std::string expected_text(const std::vector<GameItem>& items) {
  return test::game_items_text(items);
}

class ClassicRoundTrip : public testing::TestWithParam<int> {};

TEST_P(ClassicRoundTrip, RandomGamesReadBackUnchanged) {
  chessbase::GameDecodeScratch scratch;
  const int mode = GetParam();
  // A fixed seed per mode makes a failing game reproducible, while the modes still get different
  // games.
  std::mt19937 rng(static_cast<unsigned>(1000 + mode));
  seen = Seen{};
  test::ClassicDatabaseWriter w;
  std::vector<std::vector<GameItem>> games;
  std::vector<chess::Board> starts;
  for (int g = 0; g < 150; ++g) {
    // 150 games over 5 starts gives 30 games from each position.
    const char* fen = kStarts[g % std::size(kStarts)];
    const chess::FenResult parsed =
        chess::Board::from_fen(fen ? fen : "", chess::CastlingMode::kStandard);
    ASSERT_TRUE(!fen || parsed.board) << fen;
    const chess::Board start = fen ? *parsed.board : chess::Board::startpos();
    std::vector<GameItem> items;
    random_line(rng, start, 10 + static_cast<int>(rng() % 70), 0, items);
    test::CbgWriteOptions options;
    options.mode = mode;
    if (fen) options.setup = start;
    // The fillers alternate with period 2 and the starts with period 5, so each start that has a
    // setup block is written with both values.
    options.setup_filler = g % 2 ? 8 : 4;
    const auto rec = test::cbg_game_record(items, options);
    ASSERT_TRUE(rec) << "game " << g << ": " << expected_text(items);
    w.add(test::CbhEntry{}, *rec);
    games.push_back(items);
    starts.push_back(start);
  }
  // These guard the test itself: if the generator stopped producing one kind of move, the
  // comparison below would still pass without covering it.
  EXPECT_GT(seen.promotions, 0);
  EXPECT_GT(seen.castlings, 0);
  EXPECT_GT(seen.en_passants, 0);
  EXPECT_GT(seen.nulls, 0);
  EXPECT_GT(seen.lines, 0);
  const std::vector<uint8_t> cbh = w.cbh(), cbg = w.cbg();
  ChessbaseDatabase db(ClassicFiles{cbh, cbg, {}, {}}, EntityMaps{});
  ASSERT_EQ(db.game_count(), games.size());
  for (size_t g = 0; g < games.size(); ++g) {
    ASSERT_EQ(db.game_header(g).kind, CbRecordKind::game);
    Result<DecodedGame> d = db.decode_game(g, scratch);
    ASSERT_TRUE(d) << "game " << g << ": " << d.status().message() << "\n"
                   << expected_text(games[g]);
    EXPECT_EQ(classic_test::items_text(d->moves), expected_text(games[g])) << "game " << g;
    EXPECT_EQ(classic_test::issues_text(d->issues), "") << "game " << g;
    EXPECT_EQ(d->start, starts[g]) << "game " << g;
  }
}

// Without the end marker the decoder must still return the moves, and report exactly one
// trailing_bytes issue with value 0.
TEST_P(ClassicRoundTrip, GameWithoutEndMarkerKeepsItsMoves) {
  std::mt19937 rng(7);
  std::vector<GameItem> items;
  random_line(rng, chess::Board::startpos(), 30, 3, items);  // no lines: depth 3 already
  test::CbgWriteOptions options;
  options.mode = GetParam();
  options.end_marker = false;
  const auto rec = test::cbg_game_record(items, options);
  ASSERT_TRUE(rec);
  Result<DecodedGame> d = classic_test::decode(*rec);
  ASSERT_TRUE(d) << d.status().message();
  EXPECT_EQ(classic_test::items_text(d->moves), expected_text(items));
  ASSERT_EQ(d->issues.size(), 1u);
  EXPECT_EQ(d->issues[0].kind, DecodeIssueKind::trailing_bytes);
  EXPECT_EQ(d->issues[0].value, 0u);
}

// Range excludes its upper bound, so the modes are 0 to 11.
INSTANTIATE_TEST_SUITE_P(Modes, ClassicRoundTrip, testing::Range(0, 12),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Mode" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace tavrik::chessbase
