/*
 * Decodes the whole word stream first, then replays the result on a second board, because castling
 * can only be told from the pieces standing there before each move. Decoding issues stay here, so
 * a damaged stream yields just the moves read before the damage.
 */
#include "chessbase/classic/quotation_moves.h"

#include "chess/board.h"
#include "chessbase/classic/encoding_mode.h"
#include "chessbase/classic/setup_block.h"
#include "chessbase/classic/two_byte_moves.h"

namespace tavrik::chessbase {

Result<QuotedMoves> quotation_moves(std::optional<std::span<const uint8_t>> setup,
                                    std::span<const uint8_t> move_bytes) {
  QuotedMoves out;
  chess::Board board = chess::Board::startpos();
  if (setup) {
    Result<chess::Board> start = read_setup_bytes(*setup);
    if (!start) return start.status();
    board = std::move(start).value();
    out.fen = board.fen();
  }
  std::vector<DecodeIssue> issues;
  Result<std::vector<DecodedMove>> items =
      decode_two_byte_moves(move_bytes, kQuotationEncoding, board, issues);
  if (!items) return items.status();
  for (const DecodedMove& item : *items) {
    // Nothing here saves or restores a position, so the replay ends at the first marker or null
    // move.
    if (item.tag != DecodedMoveTag::move) break;
    const chess::Move m = item.board_move();
    chess::Square to = m.to;
    const chess::Piece mover = board.piece_at(m.from);
    const chess::Piece target = board.piece_at(m.to);
    // The decoder writes castling as the king moving onto its own rook: e1 to h1 becomes e1g1, e1
    // to a1 becomes e1c1.
    if (mover.kind == chess::kKing && target.kind == chess::kRook && target.color == mover.color) {
      const int file = chess::file_of(m.to) < chess::file_of(m.from) ? 2 : 6;
      to = chess::make_square(file, chess::rank_of(m.from));
    }
    out.moves.push_back(chess::Board::uci(chess::Move{m.from, to, m.promo}));
    // The board gets the decoded form, with the rook's square, not the rewritten text form.
    board.play(m);
  }
  return out;
}

}  // namespace tavrik::chessbase
