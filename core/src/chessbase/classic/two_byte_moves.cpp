/*
 * Turns a stream of substituted 16-bit words into move items while playing each move on a board,
 * since a word names only squares and the piece must be found there. A begin marker saves the
 * position on a stack and an end marker takes it back, so variations nest. A word that does not
 * fit the position stops decoding: the items so far are returned, with issues for the word and the
 * bytes after it.
 */
#include "chessbase/classic/two_byte_moves.h"

#include "chessbase/classic/move_items.h"

namespace tavrik::chessbase {

namespace {

constexpr uint16_t kBeginLine = 0x8000;
constexpr uint16_t kEndLine = 0x4000;
constexpr chess::PieceKind kPromotions[4] = {chess::kQueen, chess::kRook, chess::kBishop,
                                             chess::kKnight};

// The board move a word's squares name: promotions by bits 12-13, and a king on its home
// rank stepping to the c- or g-file castles when it holds that right.
chess::Move word_move(const chess::Board& board, chess::Piece piece, chess::Square from,
                      chess::Square to, uint16_t word) {
  chess::Move m{from, to, chess::kNoKind};
  const int to_rank = chess::rank_of(to);
  if (piece.kind == chess::kPawn && (to_rank == 0 || to_rank == 7)) {
    // The bits are read only for a pawn reaching a last rank: 0 is a queen, 1 a rook, 2 a bishop
    // and 3 a knight.
    m.promo = kPromotions[(word >> 12) & 3];
  } else if (piece.kind == chess::kKing) {
    const int home = piece.color == chess::kWhite ? 0 : 7;
    const int to_file = chess::file_of(to);
    if (chess::rank_of(from) == home && to_rank == home && (to_file == 2 || to_file == 6)) {
      // With the right to castle, the target becomes the rook's square, so e1 to g1 turns into e1
      // to h1. Without it the move stays a plain king step.
      const uint8_t rook =
          board.castle_file(piece.color, to_file == 6 ? chess::Wing::kH : chess::Wing::kA);
      if (rook != chess::kNoFile) m.to = chess::make_square(rook, home);
    }
  }
  return m;
}

}  // namespace

Result<std::vector<DecodedMove>> decode_two_byte_moves(std::span<const uint8_t> bytes,
                                                       const EncodingMode& mode,
                                                       const chess::Board& start,
                                                       std::vector<DecodeIssue>& issues) {
  std::vector<DecodedMove> items;
  items.reserve(128);
  std::vector<chess::Board> lines;  // the board before each open line
  chess::Board board = start;
  // Substitution counter: it grows by one per word, not per byte, and wraps from 255 to 0.
  uint8_t p = 0;
  // Counts moves and null moves of every line and is not set back when a variation ends.
  uint32_t plies = 0;
  const size_t n = bytes.size();
  size_t pos = 0;
  while (n - pos >= 2) {
    const auto word = static_cast<uint16_t>(mode.substitute(bytes[pos], p) << 8 |
                                            mode.substitute(bytes[pos + 1], p));
    const size_t next = pos + 2;
    if (word & kBeginLine) {
      if (lines.size() >= kMaxVariationDepth) return Status::input_error(kNestingTooDeep);
      // Saved before this word's own move is played, so the end marker returns to the position in
      // front of it.
      lines.push_back(board);
      items.push_back(marker_item(DecodedMoveTag::begin_variation));
    }
    int from = word & 63;
    int to = (word >> 6) & 63;
    if (mode.third_flag) std::swap(from, to);
    if (from == 0 && to == 0) {
      // In check, a null word is accepted only as the carrier of an end marker; it then adds no
      // move.
      if (board.in_check()) {
        if (!(word & kEndLine)) return Status::input_error("Null move not allowed (in check)");
      } else {
        board.play_null();
        items.push_back(marker_item(DecodedMoveTag::null_move));
        ++plies;
      }
    } else {
      const chess::Square bf = board_square(from).value;
      const chess::Piece piece = board.piece_at(bf);
      if (piece.empty()) {
        issues.push_back(make_issue(DecodeIssueKind::piece_not_on_board,
                                    static_cast<uint32_t>(from), plies, pos));
        // Without this move the later words have no known position to be read against, so the rest
        // is reported as unread.
        issues.push_back(make_issue(DecodeIssueKind::trailing_bytes, n - next, plies, next));
        return items;
      }
      const chess::Move m = word_move(board, piece, bf, board_square(to).value, word);
      // The parts go to the board one by one (see legal_on).
      if (!legal_on(board, m.from, m.to, m.promo)) {
        issues.push_back(
            make_issue(DecodeIssueKind::illegal_move, static_cast<uint32_t>(from), plies, pos));
        issues.push_back(make_issue(DecodeIssueKind::trailing_bytes, n - next, plies, next));
        return items;
      }
      play_on(board, m.from, m.to, m.promo);
      items.push_back(move_item(m));
      ++plies;
    }
    if (word & kEndLine) {
      // An end marker with no variation open closes the game, and this is the one exit that adds
      // no issue.
      if (lines.empty()) return items;
      board = lines.back();
      lines.pop_back();
      items.push_back(marker_item(DecodedMoveTag::end_variation));
    }
    ++p;
    pos = next;
  }
  // The words ran out before the game's end marker. That is reported even when no byte is left, so
  // the count is 0 or 1.
  issues.push_back(make_issue(DecodeIssueKind::trailing_bytes, n - pos, plies, pos));
  return items;
}

}  // namespace tavrik::chessbase
