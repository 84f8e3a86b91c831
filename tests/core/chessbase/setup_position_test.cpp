// Set-up positions to boards: the FEN text built from placed pieces, castling letters,
// en-passant targets, move numbers, and refusals.
#include <gtest/gtest.h>

#include "chessbase/setup_position.h"

namespace tavrik {
namespace {

// Square numbers file by file.
constexpr uint8_t sq(char file, int rank) { return static_cast<uint8_t>((file - 'a') * 8 + (rank - 1)); }

std::vector<PlacedPiece> castling_pieces() {
  return {{sq('e', 1), 'K'}, {sq('a', 1), 'R'}, {sq('h', 1), 'R'}, {sq('e', 8), 'k'}, {sq('a', 8), 'r'}, {sq('h', 8), 'r'}};
}

TEST(SetupPosition, FenText) {
  struct Case {
    std::vector<PlacedPiece> pieces;
    bool black;
    uint8_t flags;
    std::optional<uint8_t> ep;
    uint32_t move_number;
    std::string fen;
  };
  const std::vector<PlacedPiece> ep_white = {{sq('e', 1), 'K'}, {sq('e', 8), 'k'}, {sq('d', 5), 'p'}, {sq('e', 5), 'P'}};
  const std::vector<PlacedPiece> ep_black = {{sq('e', 1), 'K'}, {sq('e', 8), 'k'}, {sq('c', 4), 'P'}, {sq('b', 4), 'p'}};
  const std::vector<Case> cases = {
      {castling_pieces(), false, 3, std::nullopt, 1, "r3k2r/8/8/8/8/8/8/R3K2R w HA - 0 1"},
      {castling_pieces(), false, 0, std::nullopt, 1, "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1"},
      {castling_pieces(), true, 15, std::nullopt, 30, "r3k2r/8/8/8/8/8/8/R3K2R b HAha - 0 30"},
      {castling_pieces(), false, 2 | 4, std::nullopt, 0, "r3k2r/8/8/8/8/8/8/R3K2R w Ha - 0 1"},
      {ep_white, false, 0, 3, 1, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"},
      {ep_white, false, 0, 4, 1, "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1"},  // no black pawn on e5
      {ep_white, true, 0, 3, 1, "4k3/8/8/3pP3/8/8/8/4K3 b - - 0 1"},   // wrong side to move
      {ep_black, true, 0, 2, 9, "4k3/8/8/8/1pP5/8/8/4K3 b - c3 0 9"},
      {{{sq('e', 1), 'K'}, {sq('e', 8), 'k'}, {sq('d', 5), 'p'}, {sq('d', 7), 'n'}}, false, 0, 3, 1,
       "4k3/3n4/8/3p4/8/8/8/4K3 w - - 0 1"},  // d7 taken: the pawn cannot have come from there
      // A later piece on a square replaces an earlier one; an unknown letter becomes '?'.
      {{{sq('a', 1), 'Q'}, {sq('a', 1), 'K'}, {sq('h', 8), 'X'}}, false, 0, std::nullopt, 1, "7?/8/8/8/8/8/8/K7 w - - 0 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setup_fen(c.pieces, c.black, c.flags, c.ep, c.move_number), c.fen);
  }
  // Rooks only between the corner and the king count, nearest the corner first; no king on
  // the back rank, no letters.
  const std::vector<PlacedPiece> inner = {{sq('c', 1), 'K'}, {sq('b', 1), 'R'}, {sq('g', 1), 'R'}, {sq('h', 1), 'R'},
                                          {sq('e', 7), 'k'}, {sq('a', 8), 'r'}};
  EXPECT_EQ(setup_fen(inner, false, 15, std::nullopt, 1), "r7/4k3/8/8/8/8/8/1RK3RR w HB - 0 1");
}

TEST(SetupPosition, Boards) {
  Result<chess::Board> r = setup_to_board(castling_pieces(), false, 15, std::nullopt, 1);
  ASSERT_TRUE(r) << r.status().message();
  EXPECT_EQ(r->fen(), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  // Chess960 rights need the second reading.
  const std::vector<PlacedPiece> c960 = {{sq('b', 1), 'K'}, {sq('a', 1), 'R'}, {sq('c', 1), 'R'}, {sq('b', 8), 'k'}};
  r = setup_to_board(c960, false, 3, std::nullopt, 1);
  ASSERT_TRUE(r) << r.status().message();
  EXPECT_EQ(r->castle_file(chess::kWhite, chess::Wing::kA), 0);
  EXPECT_EQ(r->castle_file(chess::kWhite, chess::Wing::kH), 2);

  r = setup_to_board({{{sq('a', 1), 'K'}, {64, 'k'}}}, false, 0, std::nullopt, 1);
  EXPECT_EQ(r.status().code(), StatusCode::input_error);
  EXPECT_EQ(r.status().message(), "Invalid sqi in setup");
  r = setup_to_board({{{sq('a', 1), 'K'}}}, false, 0, std::nullopt, 1);
  EXPECT_EQ(r.status().code(), StatusCode::input_error);
  EXPECT_EQ(r.status().message(),
            "Invalid setup FEN '8/8/8/8/8/8/8/K7 w - - 0 1': The board is invalid.");
}

TEST(SetupPosition, PieceListOfABoardGoesBackToTheSameBoard) {
  for (uint32_t n : {0u, 518u, 959u}) {
    const chess::Board start = *chess::Board::chess960(n);
    const std::vector<PlacedPiece> pieces = board_piece_list(start);
    ASSERT_EQ(pieces.size(), 32u);
    EXPECT_EQ(pieces.front().square, 0);  // a1, numbered file by file
    EXPECT_EQ(pieces[1].square, 8);       // b1
    const Result<chess::Board> r = setup_to_board(pieces, false, 15, std::nullopt, 1);
    ASSERT_TRUE(r) << r.status().message();
    EXPECT_TRUE(*r == start) << n << " " << r->fen() << " vs " << start.fen();
  }
  const chess::Board b = chess::Board::startpos();
  EXPECT_EQ(fen_piece_letter(b, 0), 'R');
  EXPECT_EQ(fen_piece_letter(b, 60), 'k');
  EXPECT_FALSE(fen_piece_letter(b, 30));
  EXPECT_FALSE(fen_piece_letter(b, 64));
}

}  // namespace
}  // namespace tavrik
