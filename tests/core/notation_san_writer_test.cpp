/*
 * Checks the SAN text written for single moves, and the set of rival pieces that decides how much
 * of the origin square is needed. Each table row gives a position, a coordinate move and the
 * expected text; the strings are turned into a board and a move, and legality is asserted before
 * the writer runs. The check, mate or stalemate status comes from the caller, so the table can
 * pair one move with several statuses. Direct calls at the end cover a refused move and the rival
 * set.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "notation/san_writer.h"
#include "notation_test_util.h"

namespace tavrik {
namespace {

using testing::board_of;

// Takes the squares from characters 0 and 2, files and ranks counted from 0: "g1f3" is file 6,
// rank 0 to file 5, rank 2. The text must hold at least four characters.
chess::Move move_of(std::string_view uci) {
  const auto sq = [&](size_t i) {
    return chess::make_square(uci[i] - 'a', uci[i + 1] - '1');
  };
  chess::PieceKind promo = chess::kNoKind;
  if (uci.size() == 5) {
    promo = uci[4] == 'n'   ? chess::kKnight
            : uci[4] == 'b' ? chess::kBishop
            : uci[4] == 'r' ? chess::kRook
                            : chess::kQueen;
  }
  return chess::Move{sq(0), sq(2), promo};
}

struct WriteCase {
  std::string_view fen;
  std::string_view move;
  MoveStatus status;
  std::string_view san;
};

constexpr std::string_view kStart = testing::kStartFen;
constexpr std::string_view kCastles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
// Castling is given as the king moving onto its own rook's square, so b1c1 here is O-O even though
// king and rook stand side by side.
constexpr std::string_view k960Short = "1k6/8/8/8/8/8/8/1KR5 w C - 0 1";
constexpr std::string_view k960Long = "6k1/8/8/8/8/8/8/5RK1 w F - 0 1";
constexpr std::string_view kKnights = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";
constexpr std::string_view kRooks = "7k/8/8/R7/8/8/8/R3K3 w - - 0 1";
// Moves to c3 need three kinds of origin: the a1 queen shares its file with a3 and its rank with
// c1, so it needs both letters; a3 is told apart by rank, c1 by file.
constexpr std::string_view kQueens = "4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1";
constexpr std::string_view kEnPassant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2";
constexpr std::string_view kPromoCapture = "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1";
// The a3 rook is pinned on the a-file but may still move along it, so it is a rival for a5 and
// forces Rha5.
constexpr std::string_view kPinnedRook = "r5k1/8/8/7R/8/R7/8/K7 w - - 0 1";
// The knight on e2 is pinned by the rook on e8.
constexpr std::string_view kPinnedKnight = "4r1k1/8/8/8/8/8/2N1N3/4K3 w - - 0 1";

const WriteCase kCases[] = {
    {kStart, "g1f3", MoveStatus::kNone, "Nf3"},
    {kStart, "e2e4", MoveStatus::kNone, "e4"},
    {kStart, "e2e4", MoveStatus::kCheck, "e4+"},
    {kStart, "e2e4", MoveStatus::kMate, "e4#"},
    {kStart, "e2e4", MoveStatus::kStalemate, "e4"},
    {kCastles, "e1h1", MoveStatus::kNone, "O-O"},
    {kCastles, "e1a1", MoveStatus::kCheck, "O-O-O+"},
    {kCastles, "e1f1", MoveStatus::kNone, "Kf1"},
    {kCastles, "a1a8", MoveStatus::kCheck, "Rxa8+"},
    {k960Short, "b1c1", MoveStatus::kNone, "O-O"},
    {k960Long, "g1f1", MoveStatus::kNone, "O-O-O"},
    {kKnights, "b1d2", MoveStatus::kNone, "Nbd2"},
    {kKnights, "f3d2", MoveStatus::kNone, "Nfd2"},
    {kKnights, "f3e5", MoveStatus::kNone, "Ne5"},
    {kRooks, "a1a3", MoveStatus::kNone, "R1a3"},
    {kRooks, "a5a3", MoveStatus::kNone, "R5a3"},
    {kRooks, "a1b1", MoveStatus::kNone, "Rb1"},
    {kQueens, "a1c3", MoveStatus::kNone, "Qa1c3"},
    {kQueens, "a3c3", MoveStatus::kNone, "Q3c3"},
    {kQueens, "c1c3", MoveStatus::kNone, "Qcc3"},
    {kEnPassant, "e5d6", MoveStatus::kNone, "exd6"},
    {kEnPassant, "e5e6", MoveStatus::kNone, "e6"},
    {kPromoCapture, "a7b8n", MoveStatus::kMate, "axb8=N#"},
    {kPromoCapture, "a7a8q", MoveStatus::kCheck, "a8=Q+"},
    {kPinnedRook, "h5a5", MoveStatus::kNone, "Rha5"},
    {kPinnedRook, "a3a5", MoveStatus::kNone, "Raa5"},
    {kPinnedRook, "h5h1", MoveStatus::kNone, "Rh1"},
    // A pinned knight that cannot move is no rival.
    {kPinnedKnight, "c2d4", MoveStatus::kNone, "Nd4"},
};

TEST(SanWriter, TextsTable) {
  for (const WriteCase& c : kCases) {
    const chess::Board board = board_of(c.fen);
    const chess::Move move = move_of(c.move);
    ASSERT_TRUE(board.is_legal(move)) << c.move << " on " << c.fen;
    // Starting with text in the string shows that the writer appends and leaves what is there.
    std::string out = "prefix ";
    EXPECT_TRUE(move_to_san(board, move, c.status, out));
    EXPECT_EQ(out, "prefix " + std::string(c.san)) << c.move << " on " << c.fen;
  }
}

TEST(SanWriter, EmptyOriginSquareIsRefusedWithoutOutput) {
  const chess::Board board = chess::Board::startpos();
  std::string out = "1.";
  EXPECT_FALSE(move_to_san(board, move_of("e4e5"), MoveStatus::kNone, out));
  EXPECT_EQ(out, "1.");
}

TEST(SanWriter, RivalsAreLegalMovesOnly) {
  const chess::Board knights = board_of(kKnights);
  // Squares count along the ranks from a1 = 0: 1 is b1, 11 is d2 and 21 is f3. The moving knight
  // is not in its own rival set.
  EXPECT_EQ(collect_san_rivals(knights, chess::kKnight, 1, 11), chess::bit(21));
  EXPECT_EQ(collect_san_rivals(knights, chess::kKnight, 21, 36), 0u);
  const chess::Board pinned = board_of(kPinnedKnight);
  EXPECT_EQ(collect_san_rivals(pinned, chess::kKnight, 10, 27), 0u);  // e2 is pinned
}

}  // namespace
}  // namespace tavrik
