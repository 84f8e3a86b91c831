/*
 * Feeds move spellings to the SAN reader on fixed positions and compares the move found, in
 * coordinate text, with the one expected. One table holds accepted and refused spellings; its
 * castling results are written as the king moving to the rook's square, e1h1 for White's short
 * side. The tests after it look at the castling lookup and the candidate filter on their own, and
 * at reading for Black. Reading is lenient about check signs and, for pieces, capture signs, but
 * strict about legality.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "notation/san_reader.h"
#include "notation_test_util.h"

namespace tavrik {
namespace {

using testing::board_of;

struct SanCase {
  std::string_view fen;
  std::string_view token;
  std::string_view expected;  // coordinate text of the move; empty: the token must fail
};

constexpr std::string_view kStart = testing::kStartFen;
// A pawn capture has to name its file here: exd5, ed5 and e-d5 are read, xd5 and plain d5 are not.
constexpr std::string_view kAfterE4D5 =
    "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2";
constexpr std::string_view kPromote = "8/4P3/8/8/8/8/k7/4K3 w - - 0 1";
// Knights on c3 and g1 both reach e2. Ne2 without a hint is not refused but settles on g1, the
// lower square number.
constexpr std::string_view kTwoKnights =
    "rnbqkbnr/pppppppp/8/8/8/2N5/PPPP1PPP/R1BQKBNR w KQkq - 0 1";
// The king cannot step from e1 to g1 or h1, so Kg1 and Kh1 are read as castling; Kf1 stays a plain
// king move.
constexpr std::string_view kCastles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
constexpr std::string_view kNoRights = "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1";
// King on b1, rooks on a1 and e1. Kc1 is an ordinary step here, so it wins over long castling,
// though the king would land on c1 either way.
constexpr std::string_view k960KingB1 = "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w EAea - 0 1";
// The a3 rook is pinned to the a-file by the rook on a8, so Raa5 is legal but Rb3 is not.
constexpr std::string_view kPinnedRook = "r5k1/8/8/7R/8/R7/8/K7 w - - 0 1";
constexpr std::string_view kBishopB2 = "4k3/8/8/8/8/2n5/1B6/4K3 w - - 0 1";
// Both rooks reach a3, and the unhinted Ra3 goes to the one on a1. Rxa3 reads the same, though
// nothing stands on a3.
constexpr std::string_view kRooksOnAFile = "7k/8/8/R7/8/8/8/R3K3 w - - 0 1";
constexpr std::string_view kEnPassant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2";
// The knight on f3 and the rook on a1 both attack e1, so no single capture or block can answer
// both.
constexpr std::string_view kDoubleCheck = "4k3/8/8/8/8/5n2/8/r3K2R w K - 0 1";

// Check signs are dropped unverified: e4+#+ reads as e4, though it gives no check. One sign
// between origin and target is allowed, so Ng1-f3 works and Ng1xxf3 fails.
const SanCase kCases[] = {
    // Pawn pushes, check signs, coordinate forms, redundant pawn letter.
    {kStart, "e4", "e2e4"},
    {kStart, "Pe4", "e2e4"},
    {kStart, "e4+", "e2e4"},
    {kStart, "e4#", "e2e4"},
    {kStart, "e4+#+", "e2e4"},
    {kStart, "e2e4", "e2e4"},
    {kStart, "e2-e4", "e2e4"},
    {kStart, "Pe2e4", "e2e4"},
    {kStart, "2e4", "e2e4"},
    {kStart, "e3", "e2e3"},
    {kStart, "e5", ""},
    // Pawn captures.
    {kAfterE4D5, "exd5", "e4d5"},
    {kAfterE4D5, "ed5", "e4d5"},
    {kAfterE4D5, "e-d5", "e4d5"},
    {kAfterE4D5, "Pexd5", "e4d5"},
    {kAfterE4D5, "xd5", ""},
    {kAfterE4D5, "Pxd5", ""},
    {kAfterE4D5, "d5", ""},
    {kEnPassant, "exd6", "e5d6"},
    {kEnPassant, "ed6", "e5d6"},
    // Promotions.
    {kPromote, "e8=Q", "e7e8q"},
    {kPromote, "e8Q", "e7e8q"},
    {kPromote, "e8q", "e7e8q"},
    {kPromote, "e8=q", "e7e8q"},
    {kPromote, "e8=N", "e7e8n"},
    {kPromote, "e8b+", "e7e8b"},
    {kPromote, "e8=R", "e7e8r"},
    {kPromote, "e7e8q", "e7e8q"},
    {kPromote, "e8", ""},
    {kPromote, "e8=K", ""},
    {kPromote, "e7e8", ""},
    {kStart, "Nf3q", ""},
    // Pieces with and without hints, capture signs that do not fit.
    {kStart, "Nf3", "g1f3"},
    {kStart, "Nxf3", "g1f3"},
    {kStart, "N-f3", "g1f3"},
    {kStart, "Ng1f3", "g1f3"},
    {kStart, "Ng1-f3", "g1f3"},
    {kStart, "Ngf3", "g1f3"},
    {kStart, "N1f3", "g1f3"},
    {kStart, "g1f3", "g1f3"},
    {kStart, "nf3", ""},
    {kStart, "Nbf3", ""},
    {kStart, "N2f3", ""},
    {kStart, "Nzf3", ""},
    {kStart, "Ng1xxf3", ""},
    {kStart, "Nabcf3", ""},
    {kStart, "Nf9", ""},
    {kStart, "Ni3", ""},
    {kStart, "e2e5", ""},
    {kStart, "e7e5", ""},
    {kStart, "d4d5", ""},
    {kTwoKnights, "Ne2", "g1e2"},
    {kTwoKnights, "Nce2", "c3e2"},
    {kTwoKnights, "Nge2", "g1e2"},
    {kRooksOnAFile, "Ra3", "a1a3"},
    {kRooksOnAFile, "R1a3", "a1a3"},
    {kRooksOnAFile, "R5a3", "a5a3"},
    {kRooksOnAFile, "Rxa3", "a1a3"},
    // A lower-case b is a pawn file, never the bishop.
    {kBishopB2, "bxc3", ""},
    {kBishopB2, "Bxc3", "b2c3"},
    {kBishopB2, "Bc3", "b2c3"},
    {kBishopB2, "b2c3", "b2c3"},
    // The unpinned rook goes first; the pinned one needs its file.
    {kPinnedRook, "Ra5", "h5a5"},
    {kPinnedRook, "Rha5", "h5a5"},
    {kPinnedRook, "Raa5", "a3a5"},
    {kPinnedRook, "Rb3", ""},
    // Castling.
    {kCastles, "O-O", "e1h1"},
    {kCastles, "0-0", "e1h1"},
    {kCastles, "O-O+", "e1h1"},
    {kCastles, "O-O-O", "e1a1"},
    {kCastles, "0-0-0#", "e1a1"},
    {kCastles, "O-0", ""},
    {kCastles, "o-o", ""},
    {kCastles, "OO", ""},
    {kCastles, "Kg1", "e1h1"},
    {kCastles, "e1g1", "e1h1"},
    {kCastles, "Ke1g1", "e1h1"},
    {kCastles, "Kh1", "e1h1"},
    {kCastles, "e1h1", "e1h1"},
    {kCastles, "Kc1", "e1a1"},
    {kCastles, "e1c1", "e1a1"},
    {kCastles, "Kf1", "e1f1"},
    {kNoRights, "O-O", ""},
    {kNoRights, "O-O-O", ""},
    {kNoRights, "Kg1", ""},
    {kNoRights, "Kh1", ""},
    {k960KingB1, "O-O-O", "b1a1"},
    {k960KingB1, "O-O", "b1e1"},
    {k960KingB1, "Kc1", "b1c1"},
    {k960KingB1, "Kxa1", "b1a1"},
    {k960KingB1, "Kg1", "b1e1"},
    {k960KingB1, "Kxe1", "b1e1"},
    // In double check only the king moves: the rook cannot take, castling is gone.
    {kDoubleCheck, "Rg1", ""},
    {kDoubleCheck, "Rxa1", ""},
    {kDoubleCheck, "O-O", ""},
    {kDoubleCheck, "Ke2", "e1e2"},
    // Degenerate tokens.
    {kStart, "", ""},
    {kStart, "e", ""},
    {kStart, "+", ""},
    {kStart, "++#", ""},
    {kStart, "e+", ""},
    {kStart, "=Q", ""},
    {kStart, "Q", ""},
};

TEST(SanReader, SpellingsTable) {
  for (const SanCase& c : kCases) {
    const chess::Board board = board_of(c.fen);
    const std::optional<chess::Move> move = san_to_move(board, c.token);
    // A failed read becomes an empty string, which is what the table holds for refused tokens.
    const std::string got = move ? chess::Board::uci(*move) : std::string();
    EXPECT_EQ(got, c.expected) << "token '" << c.token << "' on " << c.fen;
    if (move) {
      EXPECT_TRUE(board.is_legal(*move)) << c.token;
    }
  }
}

TEST(SanReader, CastleMoveNeedsRightAndLegality) {
  const chess::Board castles = board_of(kCastles);
  // Squares 4 and 7 are e1 and h1: the target is the rook's square, not g1.
  EXPECT_EQ(san_castle_move(castles, chess::Wing::kH), (chess::Move{4, 7, chess::kNoKind}));
  EXPECT_EQ(san_castle_move(castles, chess::Wing::kA), (chess::Move{4, 0, chess::kNoKind}));
  EXPECT_FALSE(san_castle_move(board_of(kNoRights), chess::Wing::kH));
  // Right held but the path is attacked (rook on f8 covers f1).
  EXPECT_FALSE(san_castle_move(board_of("r3kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1"), chess::Wing::kH));
  // Black to move castles on rank 8.
  EXPECT_EQ(san_castle_move(board_of("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"), chess::Wing::kA),
            (chess::Move{60, 56, chess::kNoKind}));
}

TEST(SanReader, CandidateTestIgnoresNothingButTheCaptureSign) {
  SanQuery q;
  q.kind = chess::kKnight;
  q.to = chess::make_square(5, 2);  // f3
  const chess::Move g1f3{6, 21, chess::kNoKind};
  EXPECT_TRUE(match_san_candidate(q, chess::kKnight, g1f3));
  EXPECT_FALSE(match_san_candidate(q, chess::kBishop, g1f3));
  q.file_hint = 6;
  EXPECT_TRUE(match_san_candidate(q, chess::kKnight, g1f3));
  // Ranks count from 0, so hint 1 means rank 2 and rules out a knight coming from g1.
  q.rank_hint = 1;
  EXPECT_FALSE(match_san_candidate(q, chess::kKnight, g1f3));
  // An untouched query leaves kind and hints open, so a queen passes on the target alone; a
  // promotion, once set, must match the move's own.
  SanQuery any;
  any.to = 21;
  EXPECT_TRUE(match_san_candidate(any, chess::kQueen, g1f3));
  any.promo = chess::kQueen;
  EXPECT_FALSE(match_san_candidate(any, chess::kQueen, g1f3));
}

TEST(SanReader, BlackToMove) {
  const chess::Board b = board_of("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(chess::Board::uci(*san_to_move(b, "e5")), "e7e5");
  EXPECT_EQ(chess::Board::uci(*san_to_move(b, "Nf6")), "g8f6");
  // Tokens are read for the side to move, and no black pawn can go to e4, where White's stands.
  EXPECT_FALSE(san_to_move(b, "e4"));
  const chess::Board promo = board_of("4k3/8/8/8/8/8/p7/4K3 b - - 0 1");
  EXPECT_EQ(chess::Board::uci(*san_to_move(promo, "a1=R+")), "a2a1r");
}

}  // namespace
}  // namespace tavrik
