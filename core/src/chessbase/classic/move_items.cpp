/*
 * Wraps the board's legality test and play for moves given in parts, and words the reason for a
 * refusal.
 */
#include "chessbase/classic/move_items.h"

namespace tavrik::chessbase {

bool legal_on(const chess::Board& board, chess::Square from, chess::Square to,
              chess::PieceKind promo) {
  return board.is_legal(chess::Move{from, to, promo});
}

void play_on(chess::Board& board, chess::Square from, chess::Square to, chess::PieceKind promo) {
  board.play(chess::Move{from, to, promo});
}

// Meant for a move already found illegal: it tests no legality, and the last text is simply what
// remains once the first two causes are ruled out.
std::string refusal_reason(const chess::Board& board, chess::Move m) {
  const chess::Piece piece = board.piece_at(m.from);
  if (piece.empty()) return "no piece on " + square_name(m.from);
  if (piece.color != board.side_to_move())
    return "the piece on " + square_name(m.from) + " is not the mover's";
  return "not legal in " + board.fen();
}

std::string square_name(chess::Square s) {
  // File 0 and rank 0 give "a1".
  std::string name(2, 'a');
  name[0] = static_cast<char>('a' + chess::file_of(s));
  name[1] = static_cast<char>('1' + chess::rank_of(s));
  return name;
}

}  // namespace tavrik::chessbase
