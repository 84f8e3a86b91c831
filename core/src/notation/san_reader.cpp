/*
 * A move token is taken apart from its end: check signs, promotion letter, destination square,
 * then whatever stands before it. san_to_move gathers the pieces into a SanQuery, and resolve
 * looks outward from the destination for pieces of the side to move that fit it. The legality
 * tests pick the move, and the ordered search runs only when several candidates pass them.
 * Castling goes through san_castle_move, either for the O and 0 spellings or as a last resort for
 * a king move to the g or c file. The checkers passed in must belong to the same position as the
 * board.
 */
#include "notation/san_reader.h"

#include "chess/attacks.h"

namespace tavrik {

using chess::Bitboard;
using chess::Board;
using chess::Move;
using chess::PieceKind;
using chess::Square;

namespace {

constexpr bool is_file_char(char c) { return c >= 'a' && c <= 'h'; }
constexpr bool is_rank_char(char c) { return c >= '1' && c <= '8'; }

PieceKind promo_kind(char c) {
  switch (c) {
    case 'N': case 'n': return chess::kKnight;
    case 'B': case 'b': return chess::kBishop;
    case 'R': case 'r': return chess::kRook;
    case 'Q': case 'q': return chess::kQueen;
    default: return chess::kNoKind;
  }
}

// Capitals only, unlike promo_kind: a lower-case b in front is a file, so "bxc3" is a pawn capture
// and "Bxc3" a bishop's.
PieceKind piece_letter(char c) {
  switch (c) {
    case 'N': return chess::kKnight;
    case 'B': return chess::kBishop;
    case 'R': return chess::kRook;
    case 'Q': return chess::kQueen;
    case 'K': return chess::kKing;
    case 'P': return chess::kPawn;
    default: return chess::kNoKind;
  }
}

constexpr bool is_last_rank(chess::Color side, Square to) {
  return chess::rank_of(to) == (side == chess::kWhite ? 7 : 0);
}

// The first legal move, in group order, that passes match_san_candidate.
std::optional<Move> search(const Board& board, const SanQuery& q) {
  std::optional<Move> found;
  const Bitboard target = chess::bit(q.to);
  const bool promoting_rank = is_last_rank(board.side_to_move(), q.to);
  // Returning true from the callback ends the walk, false goes on to the next group. The early
  // stop below relies on groups arriving in ascending PieceKind order.
  board.for_each_move_group([&](PieceKind kind, Square from, Bitboard dests) {
    if (kind < q.kind) return false;
    if (kind > q.kind) return true;  // groups come by kind; nothing further can match
    if (!(dests & target)) return false;
    if (kind == chess::kPawn && promoting_rank) {
      static constexpr PieceKind kPromos[] = {chess::kKnight, chess::kBishop, chess::kRook,
                                              chess::kQueen};
      // A pawn's group has a single destination bit for all four promotions, so each piece is
      // tried until one equals q.promo.
      for (PieceKind p : kPromos) {
        const Move m{from, q.to, p};
        if (match_san_candidate(q, kind, m)) {
          found = m;
          return true;
        }
      }
      return false;
    }
    const Move m{from, q.to, chess::kNoKind};
    if (match_san_candidate(q, kind, m)) {
      found = m;
      return true;
    }
    return false;
  });
  return found;
}

// Pieces of the wanted kind that could reach the destination if pins and checks did not
// matter, narrowed by the hints: a superset of the pieces the search would accept.
Bitboard pseudo_candidates(const Board& board, const SanQuery& q) {
  namespace at = chess::attacks;
  const chess::Color side = board.side_to_move();
  const Bitboard occ = board.occupied();
  Bitboard c = 0;
  switch (q.kind) {
    // Neither captures nor pushes look at what stands on `to`; the legality test in resolve
    // settles that. For White and e4 (28) the set is d3 and f3, then e3 (20) and, if e3 is empty,
    // e2 (12).
    case chess::kPawn: {
      // Captures (en passant too) come from the squares a pawn of ours would attack `to`
      // from; pushes from one or, onto the fourth rank, two squares behind it.
      c = at::kPawnAttacks[~side][q.to];
      const int back = side == chess::kWhite ? -8 : 8;
      const int one = q.to + back;
      // A destination on the mover's own first rank would give a negative square (a1: 0 - 8 = -8),
      // which must not be used as a shift count.
      if (one >= 0 && one < 64) {
        c |= chess::bit(static_cast<Square>(one));
        const bool double_step = chess::rank_of(q.to) == (side == chess::kWhite ? 3 : 4);
        if (double_step && !(occ & chess::bit(static_cast<Square>(one)))) {
          c |= chess::bit(static_cast<Square>(one + back));
        }
      }
      break;
    }
    // Piece attacks are symmetric: a knight on `to` hits just the squares from which a knight hits
    // `to`. The same holds for the sliders, given the same occupancy.
    case chess::kKnight: c = at::kKnightAttacks[q.to]; break;
    case chess::kBishop: c = at::bishop(q.to, occ); break;
    case chess::kRook: c = at::rook(q.to, occ); break;
    case chess::kQueen: c = at::queen(q.to, occ); break;
    default: c = ~Bitboard{0}; break;  // the king: castling reaches its rook from afar
  }
  c &= board.pieces(side, q.kind);
  // The hints use different markers for "none": kNoFile for the file and 8 for the rank. Either
  // one would shift the mask wrongly if it got past these tests.
  if (q.file_hint != chess::kNoFile) c &= at::kFileA << q.file_hint;
  if (q.rank_hint != 8) c &= at::kRank1 << (8 * q.rank_hint);
  return c;
}

// One candidate (the usual case) needs one legality test, and so does each of several.
// When more than one passes, the ordered search decides which the text means (the first in
// group order); with one or none passing it would find the same as the tests.
std::optional<Move> resolve(const Board& board, const SanQuery& q, Bitboard checkers) {
  const Bitboard c = pseudo_candidates(board, q);
  if (!c) return std::nullopt;
  const bool promoting = q.kind == chess::kPawn && is_last_rank(board.side_to_move(), q.to);
  // A pawn reaching the last rank must name its new piece, and no other move may name one: "e8"
  // and "e4=Q" both give nothing.
  if (promoting != (q.promo != chess::kNoKind)) return std::nullopt;
  if (chess::attacks::more_than_one(c)) [[unlikely]] {
    std::optional<Move> found;
    for (Bitboard rest = c; rest; rest &= rest - 1) {
      const Move m{chess::attacks::lsb(rest), q.to, q.promo};
      // A pinned piece drops out here, so with knights on b1 and f3 and the latter pinned, "Nd2"
      // still means the one on b1.
      if (!match_san_candidate(q, q.kind, m) || !board.is_legal(m, checkers)) continue;
      if (found) return search(board, q);
      found = m;
    }
    return found;
  }
  const Move m{chess::attacks::lsb(c), q.to, q.promo};
  if (!match_san_candidate(q, q.kind, m) || !board.is_legal(m, checkers)) return std::nullopt;
  return m;
}

}  // namespace

// Both the direct tests and the ordered search go through this, which keeps their idea of a match
// the same. Unset hints match any origin, but an unset promotion matches only a move without one.
bool match_san_candidate(const SanQuery& q, PieceKind kind, Move m) {
  if (q.kind != chess::kNoKind && kind != q.kind) return false;
  if (m.to != q.to) return false;
  if (m.promo != q.promo) return false;
  if (q.file_hint != chess::kNoFile && chess::file_of(m.from) != q.file_hint) return false;
  if (q.rank_hint != 8 && chess::rank_of(m.from) != q.rank_hint) return false;
  return true;
}

std::optional<Move> san_castle_move(const Board& board, chess::Wing wing) {
  return san_castle_move(board, wing, board.checkers());
}

std::optional<Move> san_castle_move(const Board& board, chess::Wing wing, Bitboard checkers) {
  const chess::Color side = board.side_to_move();
  // The rook's file comes from the board instead of being taken as a or h. With the king on e1 and
  // file 7 the move is e1 to h1, the form is_legal is given for castling.
  const uint8_t file = board.castle_file(side, wing);
  if (file == chess::kNoFile) return std::nullopt;
  const Move m{board.king_square(side), chess::make_square(file, side == chess::kWhite ? 0 : 7),
               chess::kNoKind};
  if (!board.is_legal(m, checkers)) return std::nullopt;
  return m;
}

std::optional<Move> san_to_move(const Board& board, std::string_view s) {
  return san_to_move(board, s, board.checkers());
}

std::optional<Move> san_to_move(const Board& board, std::string_view s, Bitboard checkers) {
  while (!s.empty() && (s.back() == '+' || s.back() == '#')) s.remove_suffix(1);
  // Two characters are the least that can name a square, and the indexing from the end below
  // depends on it. A bare "+" is already empty here.
  if (s.size() < 2) return std::nullopt;

  if (s == "O-O" || s == "0-0") return san_castle_move(board, chess::Wing::kH, checkers);
  if (s == "O-O-O" || s == "0-0-0") return san_castle_move(board, chess::Wing::kA, checkers);

  SanQuery q;
  // A destination ends in a digit, so a letter in last place can only be a promotion: "e8=Q" and
  // "e8q" both leave "e8".
  q.promo = promo_kind(s.back());
  if (q.promo != chess::kNoKind) {
    s.remove_suffix(1);
    if (!s.empty() && s.back() == '=') s.remove_suffix(1);
    // The length has to be tested again after the cut: "=Q" passed the first test but is empty
    // now.
    if (s.size() < 2) return std::nullopt;
  }

  const char df = s[s.size() - 2];
  const char dr = s[s.size() - 1];
  if (!is_file_char(df) || !is_rank_char(dr)) return std::nullopt;
  q.to = chess::make_square(df - 'a', dr - '1');
  // For "Nbxd7" this is "Nbx": the N gives the kind, the x is dropped and the b becomes file hint
  // 1.
  std::string_view prefix = s.substr(0, s.size() - 2);

  bool origin_square = false;
  if (prefix.empty()) {
    q.kind = chess::kPawn;
    // A push stays on its file. Without this hint "e4" could also pick a pawn on d3 or f3 that is
    // able to capture there.
    q.file_hint = static_cast<uint8_t>(df - 'a');
  } else {
    bool lettered = false;
    const PieceKind letter = piece_letter(prefix.front());
    if (letter != chess::kNoKind) {
      q.kind = letter;
      lettered = true;
      prefix.remove_prefix(1);
    }
    bool capture = false;
    // The dash of "e2-e4" is dropped like a capture sign and sets the same flag, which matters
    // only for a pawn without an origin file.
    if (!prefix.empty() && (prefix.back() == 'x' || prefix.back() == '-')) {
      prefix.remove_suffix(1);
      capture = true;
    }
    if (prefix.size() == 1) {
      const char c = prefix[0];
      if (is_file_char(c)) {
        q.file_hint = static_cast<uint8_t>(c - 'a');
      } else if (is_rank_char(c)) {
        q.rank_hint = static_cast<uint8_t>(c - '1');
      } else {
        return std::nullopt;
      }
    } else if (prefix.size() == 2) {
      if (!is_file_char(prefix[0]) || !is_rank_char(prefix[1])) return std::nullopt;
      q.file_hint = static_cast<uint8_t>(prefix[0] - 'a');
      q.rank_hint = static_cast<uint8_t>(prefix[1] - '1');
      origin_square = true;
    } else if (prefix.size() > 2) {
      return std::nullopt;
    }
    // Without a letter, a full origin such as "g1f3" may belong to any piece, while "exd5" or "e4"
    // means a pawn.
    if (!lettered) q.kind = origin_square ? chess::kNoKind : chess::kPawn;
    // "Pd5" is read as a push on the d file, but "xd5" does not tell where the pawn came from and
    // is refused.
    if (q.kind == chess::kPawn && q.file_hint == chess::kNoFile) {
      if (capture) return std::nullopt;
      q.file_hint = static_cast<uint8_t>(df - 'a');
    }
  }

  const chess::Color side = board.side_to_move();
  const Square king = board.king_square(side);
  const Square origin =
      origin_square ? chess::make_square(q.file_hint, q.rank_hint) : chess::kNoSquare;

  // "Any piece" with an origin square can only be the piece standing there.
  SanQuery search_query = q;
  bool searchable = true;
  if (q.kind == chess::kNoKind) {
    // The kind is still open only when a full origin was read, so `origin` is a real square here.
    const chess::Piece p = board.piece_at(origin);
    if (p.empty() || p.color != side) {
      searchable = false;
    } else {
      search_query.kind = p.kind;
    }
  }
  if (searchable) {
    // Ordinary moves come first: with the king on f1, "Kg1" is a single step if that is legal, and
    // castling is considered only when it is not.
    if (auto m = resolve(board, search_query, checkers)) return m;
  }

  // "e1g1" arrives here because castling is encoded as king onto rook. Comparing `origin` with the
  // king covers the coordinate form, whose q.kind stays kNoKind.
  if ((q.kind == chess::kKing || origin == king) &&
      chess::rank_of(q.to) == chess::rank_of(king)) {
    if (chess::file_of(q.to) == 6) return san_castle_move(board, chess::Wing::kH, checkers);
    if (chess::file_of(q.to) == 2) return san_castle_move(board, chess::Wing::kA, checkers);
  }
  return std::nullopt;
}

}  // namespace tavrik
