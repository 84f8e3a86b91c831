// FEN reading and writing of the move generator: refusal reasons, castling notations,
// the en-passant storage rule and round trips.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "chess/board.h"

namespace tavrik::chess {
namespace {

// Written exactly as fen() would write it, so it can stand both as input and as expected output.
constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Keeps only the verdict and drops the board; kNone means the text was accepted.
FenError error_of(const std::string& fen, CastlingMode mode) {
  return Board::from_fen(fen, mode).error;
}

// Returns the field with the given zero-based index by stepping past one space per round. For
// kStart and index 2, start goes from 0 to 44 to 46, and the four characters up to the next space
// are "KQkq". The last field works too, because substr clamps an oversized length. The index must
// be within the fields present: a failed find plus one wraps to 0 and would return the first
// field.
std::string field_of(const std::string& fen, int index) {
  size_t start = 0;
  for (int i = 0; i < index; ++i) start = fen.find(' ', start) + 1;
  return fen.substr(start, fen.find(' ', start) - start);
}

// One FEN with its verdict in each mode. The two differ only over castling, where a king or rook
// off its classic square is acceptable in Chess960 alone.
struct Refusal {
  const char* fen;
  FenError standard;  // result in kStandard mode
  FenError c960;      // result in kChess960 mode
};

// Fields are cut at every single space, which explains several verdicts. A doubled or trailing
// space adds an empty seventh field and gives kTooManyFields, a tab separates nothing and leaves
// five fields, and a text with exactly six fields whose last is empty gets as far as kFullmove.
TEST(BoardFen, RefusalReasons) {
  using E = FenError;
  // Material is weighed against possible promotions: eight queens need seven promoted pawns, and
  // with three pawns still standing that makes ten, more than the eight a side starts with. The
  // en-passant square must be empty, on the right rank for the side to move, and have the pushed
  // pawn in front of it. The clocks take unsigned 32-bit numbers without a sign, so 4294967295
  // passes and 4294967296 does not.
  const Refusal cases[] = {
      // Field counts.
      {"", E::kMissingField, E::kMissingField},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0", E::kMissingField, E::kMissingField},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", E::kMissingField, E::kMissingField},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 x", E::kTooManyFields, E::kTooManyFields},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ", E::kTooManyFields, E::kTooManyFields},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR  w KQkq - 0 1", E::kTooManyFields, E::kTooManyFields},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\tw KQkq - 0 1", E::kMissingField, E::kMissingField},
      // Board syntax.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", E::kBoard, E::kBoard},
      {"rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", E::kBoard, E::kBoard},
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", E::kBoard, E::kBoard},
      {"rnbqkbnr/pppppppp/72/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", E::kBoard, E::kBoard},
      {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", E::kBoard, E::kBoard},
      {"rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", E::kBoard, E::kBoard},
      {"rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", E::kBoard, E::kBoard},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1", E::kBoard, E::kBoard},
      {"/rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", E::kBoard, E::kBoard},
      // Positions that cannot stand.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq - 0 1", E::kBoard, E::kBoard},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w kq - 0 1", E::kBoard, E::kBoard},
      {"rnbqkbnP/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR w KQq - 0 1", E::kBoard, E::kBoard},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNp w Qkq - 0 1", E::kBoard, E::kBoard},
      {"rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKBNR w KQkq - 0 1", E::kBoard, E::kBoard},   // 9 pawns
      {"rnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/RNBQKBNR w KQkq - 0 1", E::kBoard, E::kBoard},   // 17 pieces
      {"4k3/8/8/8/8/8/QQQQ1PPP/QQQQK3 w - - 0 1", E::kBoard, E::kBoard},                    // 8 queens, 3 pawns
      {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", E::kNone, E::kNone},                                // side to move in check
      {"4k2R/8/8/8/8/8/8/4K3 w - - 0 1", E::kBoard, E::kBoard},                             // side not to move in check
      // Side to move.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR W KQkq - 0 1", E::kSideToMove, E::kSideToMove},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR wb KQkq - 0 1", E::kSideToMove, E::kSideToMove},
      // Castling field.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqK - 0 1", E::kCastling, E::kCastling},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KH - 0 1", E::kCastling, E::kCastling},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqx - 0 1", E::kCastling, E::kCastling},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w -K - 0 1", E::kCastling, E::kCastling},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w E - 0 1", E::kCastling, E::kCastling},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w B - 0 1", E::kCastling, E::kCastling},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w K - 0 1", E::kCastling, E::kCastling},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w K - 0 1", E::kBoard, E::kBoard},
      {"rnbqkbnr/pppppppp/8/8/8/4K3/PPPPPPPP/RNBQ1BNR w K - 0 1", E::kCastling, E::kCastling},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", E::kNone, E::kNone},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w AHah - 0 1", E::kNone, E::kNone},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w kqKQ - 0 1", E::kNone, E::kNone},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w  - 0 1", E::kCastling, E::kCastling},
      // Chess960 start with rooks on b and g: KQkq names the corners, file letters the rooks.
      {"nrbqkbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBQKBRN w KQkq - 0 1", E::kCastling, E::kCastling},
      {"nrbqkbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBQKBRN w GBgb - 0 1", E::kCastling, E::kNone},
      {"rnbkqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKQBNR w HAha - 0 1", E::kCastling, E::kNone},
      {"rnbkqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKQBNR w KQkq - 0 1", E::kCastling, E::kNone},
      // En passant.
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", E::kNone, E::kNone},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d3 0 3", E::kEnPassant, E::kEnPassant},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 3", E::kEnPassant, E::kEnPassant},
      {"rnbqkbnr/pppppppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", E::kBoard, E::kBoard},
      {"rnbqkbnr/ppp2ppp/3p4/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", E::kEnPassant, E::kEnPassant},
      {"rnbqkbnr/pp2pppp/8/2ppP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d7 0 3", E::kEnPassant, E::kEnPassant},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d 0 3", E::kEnPassant, E::kEnPassant},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d66 0 3", E::kEnPassant, E::kEnPassant},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq D6 0 3", E::kEnPassant, E::kEnPassant},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", E::kNone, E::kNone},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e6 0 1", E::kEnPassant, E::kEnPassant},
      // Clocks.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -1 1", E::kHalfmove, E::kHalfmove},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - +1 1", E::kHalfmove, E::kHalfmove},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1", E::kHalfmove, E::kHalfmove},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 4294967296 1", E::kHalfmove, E::kHalfmove},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 4294967295 1", E::kNone, E::kNone},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 -1", E::kFullmove, E::kFullmove},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1.5", E::kFullmove, E::kFullmove},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 ", E::kFullmove, E::kFullmove},
      // The board is judged before the castling field.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w XYZ - 0 1", E::kBoard, E::kBoard},
  };
  for (const Refusal& c : cases) {
    EXPECT_EQ(error_of(c.fen, CastlingMode::kStandard), c.standard) << "standard: " << c.fen;
    EXPECT_EQ(error_of(c.fen, CastlingMode::kChess960), c.c960) << "chess960: " << c.fen;
    const FenResult r = Board::from_fen(c.fen, CastlingMode::kChess960);
    // A board comes back exactly when the error is kNone, so callers may test either one.
    EXPECT_EQ(r.board.has_value(), r.error == FenError::kNone) << c.fen;
  }
}

// Files count from 0 for a to 7 for h, and kNoFile marks a right that is not held. GBgb therefore
// expects 1 for the a-side and 6 for the h-side rook of both colours.
TEST(BoardFen, CastlingLettersNameRookFiles) {
  struct Case {
    const char* fen;
    uint8_t wa, wh, ba, bh;  // castle_file per colour and wing
  };
  const Case cases[] = {
      {kStart, 0, 7, 0, 7},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Hq - 0 1", kNoFile, 7, 0, kNoFile},
      {"nrbqkbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBQKBRN w GBgb - 0 1", 1, 6, 1, 6},
      {"nrbqkbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBQKBRN w Gb - 0 1", kNoFile, 6, 1, kNoFile},
      // Two rooks on one wing: the letter picks which one castles.
      {"4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", 1, kNoFile, kNoFile, kNoFile},
      {"4k3/8/8/8/8/8/8/RR2K3 w Q - 0 1", 0, kNoFile, kNoFile, kNoFile},
      // K means the h-file rook even with the king beside it.
      {"6kr/8/8/8/8/8/8/6KR w Kk - 0 1", kNoFile, 7, kNoFile, 7},
  };
  for (const Case& c : cases) {
    // Chess960 mode is needed here, since several rows have kings or rooks off the classic
    // squares.
    const FenResult r = Board::from_fen(c.fen, CastlingMode::kChess960);
    ASSERT_TRUE(r.board) << c.fen;
    EXPECT_EQ(r.board->castle_file(kWhite, Wing::kA), c.wa) << c.fen;
    EXPECT_EQ(r.board->castle_file(kWhite, Wing::kH), c.wh) << c.fen;
    EXPECT_EQ(r.board->castle_file(kBlack, Wing::kA), c.ba) << c.fen;
    EXPECT_EQ(r.board->castle_file(kBlack, Wing::kH), c.bh) << c.fen;
  }
  // "K" with the king on the h-file side of nothing: no rook beyond the king.
  EXPECT_EQ(error_of("7k/8/8/8/8/8/8/6RK w K - 0 1", CastlingMode::kChess960), FenError::kCastling);
  // The letter K looks for a rook between the king and the h-file edge, and a king on h1 leaves no
  // room for one. The letter G names the file itself, so the rook on the king's other side is
  // found.
  EXPECT_EQ(error_of("7k/8/8/8/8/8/8/6RK w G - 0 1", CastlingMode::kChess960), FenError::kNone);
}

TEST(BoardFen, WrittenTextReadsBackToTheSameBoard) {
  // Where the two texts differ, the input is legal but not in the form the writer uses.
  struct Case {
    const char* in;
    const char* out;  // fen() of the board read from `in`
  };
  // The writer settles on one spelling. Castling letters come out white before black and h-side
  // before a-side, so "qkQK" becomes "KQkq". A full-move number of 0 is raised to 1. An en-passant
  // square is kept only if an enemy pawn stands directly beside the pushed one: with the pushed
  // pawn on a4, a black pawn on b4 keeps a3, while one on c4 loses it.
  const Case cases[] = {
      {kStart, kStart},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
       "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", kStart},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w qkQK - 7 0",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 7 1"},
      {"nrbqkbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBQKBRN w bgBG - 0 1",
       "nrbqkbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBQKBRN w GBgb - 0 1"},
      // A corner rook with the king off the e-file is written by its file.
      {"rnbkqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKQBNR w KQkq - 0 1",
       "rnbkqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKQBNR w HAha - 0 1"},
      {"rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w aQ - 0 1",
       "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w Aa - 0 1"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w K - 0 1",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w K - 0 1"},
      // One side off the classic squares makes every letter a file letter.
      {"rnbkqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQha - 0 1",
       "rnbkqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"},
      // The en-passant square stays only with a capturing pawn beside the pushed one.
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
       "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
      {"7k/8/8/8/Pp6/8/8/K7 b - a3 0 1", "7k/8/8/8/Pp6/8/8/K7 b - a3 0 1"},
      {"7k/8/8/8/pP6/8/8/K7 b - b3 0 1", "7k/8/8/8/pP6/8/8/K7 b - b3 0 1"},
      {"7k/8/8/8/P1p5/8/8/K7 b - a3 0 1", "7k/8/8/8/P1p5/8/8/K7 b - - 0 1"},
      // Stored even when the capture would leave the own king in check.
      {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1"},
  };
  for (const Case& c : cases) {
    const FenResult r = Board::from_fen(c.in, CastlingMode::kChess960);
    ASSERT_TRUE(r.board) << c.in << ": " << fen_error_text(r.error);
    const std::string text = r.board->fen();
    EXPECT_EQ(text, c.out) << c.in;
    // Comparing boards as well as texts catches anything the written form would lose, for instance
    // which of two rooks holds the right.
    const FenResult again = Board::from_fen(text, CastlingMode::kChess960);
    ASSERT_TRUE(again.board) << text;
    EXPECT_TRUE(*again.board == *r.board) << text;
  }
}

// Plays a short opening and reads the position back after every move. The first move, e2e4, passes
// over e3 with no black pawn beside e4, so no en-passant square may be stored or the boards would
// differ.
TEST(BoardFen, StandardRightsReadBackInStandardMode) {
  Board b = Board::startpos();
  for (const char* uci_moves : {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"}) {
    const std::string u = uci_moves;
    // Turns coordinate text into zero-based file and rank: "e2e4" becomes file 4, rank 1 to file
    // 4, rank 3. The promotion kind is fixed to kNoKind, so a move with a fifth letter would not
    // work in this list.
    const Move m{make_square(u[0] - 'a', u[1] - '1'), make_square(u[2] - 'a', u[3] - '1'), kNoKind};
    ASSERT_TRUE(b.is_legal(m)) << u;
    b.play(m);
    const FenResult r = Board::from_fen(b.fen(), CastlingMode::kStandard);
    ASSERT_TRUE(r.board) << b.fen();
    EXPECT_TRUE(*r.board == b) << b.fen();
  }
  // The half-move clock is 4 because four knight and bishop moves followed the last pawn move,
  // e7e5. The full-move number is 4 because both sides have completed three moves.
  EXPECT_EQ(b.fen(), "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
}

// Random games from Chess960 starts (the standard one among them): every position's FEN
// reads back to an equal board, in kStandard mode too whenever it is written with KQkq.
TEST(BoardFen, RoundTripsAlongRandomGames) {
  // The seed is fixed and numbers are drawn by plain modulo, so the same games come up with every
  // standard library; the library's distributions would not promise that.
  std::mt19937 rng(20240611);
  int standard_reads = 0;
  for (int game = 0; game < 200; ++game) {
    // Number 518 is the standard arrangement in Chess960 numbering, so 50 of the 200 games begin
    // there. The others draw from 0 to 959, the full range of start numbers.
    Board b = *Board::chess960(game % 4 == 0 ? 518 : rng() % 960);
    for (int ply = 0; ply < 120; ++ply) {
      const std::string text = b.fen();
      const FenResult r = Board::from_fen(text, CastlingMode::kChess960);
      ASSERT_TRUE(r.board) << text << ": " << fen_error_text(r.error);
      ASSERT_TRUE(*r.board == b) << text;
      const std::string castling = field_of(text, 2);
      // A lone "-" passes this test too, so games from other starts join the standard-mode check
      // once all castling rights are gone. File letters such as "HAha" keep a position out.
      if (castling.find_first_not_of("KQkq-") == std::string::npos) {
        const FenResult s = Board::from_fen(text, CastlingMode::kStandard);
        ASSERT_TRUE(s.board) << text;
        ASSERT_TRUE(*s.board == b) << text;
        ++standard_reads;
      }
      MoveList moves;
      b.legal_moves(moves);
      // Mate or stalemate ends the game. It must be checked before the draw below, where a size of
      // zero would mean a modulo by zero.
      if (moves.size == 0) break;
      // Prefer captures, castling and pawn moves now and then to reach rights losses and
      // en-passant squares sooner.
      Move m = moves.moves[rng() % moves.size];
      // Up to three more draws may replace the first pick, and the last one that qualifies wins.
      // An occupied target square covers ordinary captures; an en-passant capture lands on an
      // empty square and comes in through the pawn test. If none qualifies, the first pick stands.
      for (int t = 0; t < 3; ++t) {
        const Move c = moves.moves[rng() % moves.size];
        if (!b.piece_at(c.to).empty() || b.piece_at(c.from).kind == kPawn) m = c;
      }
      b.play(m);
    }
  }
  // Makes sure the standard-mode branch really ran; without this bound the test could pass with
  // that check hardly used.
  EXPECT_GT(standard_reads, 100);
}

TEST(BoardFen, ErrorTexts) {
  // The texts are C strings, so the comparison has to be by content; comparing pointers would
  // depend on how literals are stored.
  EXPECT_STREQ(fen_error_text(FenError::kBoard), "The board is invalid.");
  EXPECT_STREQ(fen_error_text(FenError::kCastling), "The castling rights are invalid.");
  EXPECT_STREQ(fen_error_text(FenError::kTooManyFields), "The FEN has too many fields.");
}

}  // namespace
}  // namespace tavrik::chess
