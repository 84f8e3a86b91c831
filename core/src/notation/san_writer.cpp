/*
 * Spells a move as text from the position before it is played, so the board passed in must not
 * have the move applied yet. move_to_san chooses between castling, pawn and piece forms, then adds
 * promotion and check sign. For pieces other than the king it asks collect_san_rivals who else
 * could go to the same square, and writes only as much of the origin as tells them apart.
 */
#include "notation/san_writer.h"

#include "chess/attacks.h"

namespace tavrik {

using chess::Bitboard;
using chess::Board;
using chess::Move;
using chess::PieceKind;
using chess::Square;

namespace {

// Indexed by PieceKind, so the order must follow that enumeration from pawn to king.
constexpr char kPieceLetters[] = {'P', 'N', 'B', 'R', 'Q', 'K'};

void append_square(std::string& out, Square s) {
  out.push_back(static_cast<char>('a' + chess::file_of(s)));
  out.push_back(static_cast<char>('1' + chess::rank_of(s)));
}

constexpr Bitboard file_mask(int file) { return Bitboard{0x0101010101010101} << file; }
constexpr Bitboard rank_mask(int rank) { return Bitboard{0xFF} << (8 * rank); }

}  // namespace

Bitboard collect_san_rivals(const Board& board, PieceKind kind, Square from, Square to) {
  namespace at = chess::attacks;
  const Bitboard occ = board.occupied();
  Bitboard reach;
  switch (kind) {
    case chess::kKnight: reach = at::kKnightAttacks[to]; break;
    case chess::kBishop: reach = at::bishop(to, occ); break;
    case chess::kRook: reach = at::rook(to, occ); break;
    case chess::kQueen: reach = at::queen(to, occ); break;
    default: {
      // Pawns and kings are never disambiguated by letter; ask the generator.
      Bitboard rivals = 0;
      const Bitboard target = chess::bit(to);
      board.for_each_move_group([&](PieceKind k, Square origin, Bitboard dests) {
        if (k < kind) return false;
        if (k > kind) return true;
        if (origin != from && (dests & target)) rivals |= chess::bit(origin);
        return false;
      });
      return rivals;
    }
  }
  // Pieces that would reach `to` ignoring pins and checks; usually none, so the legality
  // test below rarely runs.
  Bitboard candidates = reach & board.pieces(board.side_to_move(), kind) & ~chess::bit(from);
  Bitboard rivals = 0;
  while (candidates) {
    const Square s = at::lsb(candidates);
    candidates &= candidates - 1;
    // A pinned piece that cannot legally reach `to` is no rival, so the move is written without a
    // hint on its account.
    if (board.is_legal(Move{s, to, chess::kNoKind})) rivals |= chess::bit(s);
  }
  return rivals;
}

bool move_to_san(const Board& board, Move move, MoveStatus status, std::string& out) {
  const chess::Piece piece = board.piece_at(move.from);
  // This test stands before the first append, so a failed call leaves `out` as it was.
  if (piece.empty()) return false;
  const chess::Piece target = board.piece_at(move.to);
  const int from_file = chess::file_of(move.from);
  const int to_file = chess::file_of(move.to);

  // Moving more than one file gives castling away. The rook test is needed for a king standing
  // next to its rook, such as f1 onto g1, where the distance is only one.
  if (piece.kind == chess::kKing &&
      (from_file - to_file > 1 || to_file - from_file > 1 ||
       (target.kind == chess::kRook && target.color == board.side_to_move()))) {
    out += to_file > from_file ? "O-O" : "O-O-O";
  } else if (piece.kind == chess::kPawn) {
    // A change of file onto an empty square is en passant: e5 to d6 is still written "exd6".
    if (!target.empty() || from_file != to_file) {
      out.push_back(static_cast<char>('a' + from_file));
      out.push_back('x');
    }
    append_square(out, move.to);
  } else {
    out.push_back(kPieceLetters[piece.kind]);
    if (piece.kind != chess::kKing) {
      const Bitboard rivals = collect_san_rivals(board, piece.kind, move.from, move.to);
      if (rivals) {
        // The file is preferred, even for a rival that shares neither file nor rank: knights on b1
        // and f3 give "Nbd2". Rooks on a1 and a5 share the file, hence "R1a3". A queen on h4 with
        // rivals on e4 and h1 needs both, "Qh4e1".
        if (!(rivals & file_mask(from_file))) {
          out.push_back(static_cast<char>('a' + from_file));
        } else if (!(rivals & rank_mask(chess::rank_of(move.from)))) {
          out.push_back(static_cast<char>('1' + chess::rank_of(move.from)));
        } else {
          append_square(out, move.from);
        }
      }
    }
    if (!target.empty()) out.push_back('x');
    append_square(out, move.to);
  }

  // The range keeps kNoKind from being used as an index into the letters.
  if (move.promo >= chess::kKnight && move.promo <= chess::kQueen) {
    out.push_back('=');
    out.push_back(kPieceLetters[move.promo]);
  }
  if (status == MoveStatus::kCheck) out.push_back('+');
  if (status == MoveStatus::kMate) out.push_back('#');
  return true;
}

}  // namespace tavrik
