/*
 * Turns a stored code back into a board move, and a reached position into its status. Decoding
 * trusts none of the code's fields: it unpacks the squares, rebuilds castling or promotion from
 * the piece found on the origin, and lets the board's legality test decide last.
 */
#include "game/move_code.h"

namespace tavrik {

using chess::Board;
using chess::Move;
using chess::PieceKind;
using chess::Square;

std::optional<Move> decode_move_code(const Board& board, MoveCode code) {
  // Stored data can be damaged: a whole-word code reaching here is treated as no move.
  if (is_special_code(code)) return std::nullopt;

  // XOR 56 flips the rank and is its own inverse: e2 is square 12, stored as 52, and 52 ^ 56 is 12
  // again.
  const Square to = static_cast<Square>((code & 63) ^ 56);
  const Square from = static_cast<Square>(((code >> 6) & 63) ^ 56);
  const unsigned promo_field = (code >> 12) & 3;

  const chess::Piece piece = board.piece_at(from);
  if (piece.empty()) return std::nullopt;

  Move move{from, to, chess::kNoKind};
  const int from_rank = chess::rank_of(from);
  const int to_rank = chess::rank_of(to);
  const bool back_ranks = (from_rank == 0 && to_rank == 0) || (from_rank == 7 && to_rank == 7);

  if (piece.kind == chess::kKing && promo_field != 0 && back_ranks) {
    // Castling: only the wing is stored; the rook's file comes from the castle rights.
    const chess::Wing wing = chess::file_of(to) == 6 ? chess::Wing::kH : chess::Wing::kA;
    const uint8_t rook_file = board.castle_file(board.side_to_move(), wing);
    if (rook_file == chess::kNoFile) return std::nullopt;
    // The board expects king takes own rook, so a stored e1-g1 becomes e1-h1 when the rook stands
    // on h1.
    move.to = chess::make_square(rook_file, from_rank);
  } else if (piece.kind == chess::kPawn &&
             ((from_rank == 6 && to_rank == 7) || (from_rank == 1 && to_rank == 0))) {
    static constexpr PieceKind kPromotion[4] = {chess::kQueen, chess::kRook, chess::kBishop,
                                                chess::kKnight};
    move.promo = kPromotion[promo_field];
  }

  if (!board.is_legal(move)) return std::nullopt;
  return move;
}

MoveStatus status_of_position(const Board& after) { return status_of_position(after, after.checkers()); }

MoveStatus status_of_position(const Board& after, chess::Bitboard checkers) {
  const bool check = checkers != 0;
  // Without a legal move, check alone separates mate from stalemate.
  if (!after.has_legal_move(checkers)) return check ? MoveStatus::kMate : MoveStatus::kStalemate;
  return check ? MoveStatus::kCheck : MoveStatus::kNone;
}

}  // namespace tavrik
