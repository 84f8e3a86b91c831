/*
 * Keeps a chess position in three parallel views (by kind, by colour and by square) and answers
 * which moves are legal in it. Legality starts from a Context holding the checkers, the squares
 * that answer a check and the pinned pieces; each piece's destinations are then cut down by it, so
 * no move is played to test it. The enumeration builds a full Context, while a single-move test
 * works out the pin of the moving piece alone. play changes the position in place and expects a
 * move that already passed is_legal, since it does not look at checks itself.
 */
#include "chess/board.h"

#include "chess/attacks.h"

namespace tavrik::chess {

using namespace attacks;

namespace {

constexpr int back_rank(Color c) { return c == kWhite ? 0 : 7; }

// Destination files of king and rook when castling towards each wing.
constexpr int kKingCastleFile[2] = {2, 6};  // indexed by Wing: kA -> c, kH -> g
constexpr int kRookCastleFile[2] = {3, 5};  // kA -> d, kH -> f

// Squares from a to b inclusive on one rank.
Bitboard span(Square a, Square b) {
  if (a > b) {
    const Square t = a;
    a = b;
    b = t;
  }
  // When a == b, between is empty and the result is that one square, which castling needs when a
  // king or rook already stands on its destination.
  return between(a, b) | bit(a) | bit(b);
}

}  // namespace

Board::Board() {
  mailbox_.fill(Piece{});
}

Board Board::startpos() {
  Board b;
  constexpr PieceKind back[8] = {kRook, kKnight, kBishop, kQueen, kKing, kBishop, kKnight, kRook};
  for (int f = 0; f < 8; ++f) {
    b.put(make_square(f, 0), Piece{back[f], kWhite});
    b.put(make_square(f, 1), Piece{kPawn, kWhite});
    b.put(make_square(f, 6), Piece{kPawn, kBlack});
    b.put(make_square(f, 7), Piece{back[f], kBlack});
  }
  // Indexed by colour, then wing; the values are rook files, so 0 is the a-rook and 7 the h-rook.
  b.castle_ = {{{0, 7}, {0, 7}}};
  return b;
}

Square Board::king_square(Color c) const {
  const Bitboard k = pieces(c, kKing);
  // lsb is undefined for an empty set, so a side without a king has to be caught here.
  return k ? lsb(k) : kNoSquare;
}

// The square must be empty: the bits of a previous occupant would stay set in its kind and colour
// sets. play therefore removes a captured piece first.
void Board::put(Square s, Piece p) {
  mailbox_[s] = p;
  by_kind_[p.kind] |= bit(s);
  by_color_[p.color] |= bit(s);
}

// Needs a piece on s, because the kind found in the mailbox selects the bitboard to clear.
void Board::remove(Square s) {
  const Piece p = mailbox_[s];
  by_kind_[p.kind] &= ~bit(s);
  by_color_[p.color] &= ~bit(s);
  mailbox_[s] = Piece{};
}

// Looks outward from s: a piece of `by` attacks s if the same kind of piece on s would reach it.
// Pawns are not symmetric, so the other colour's table is used: white pawns attacking e4 stand on
// d3 and f3, the squares a black pawn on e4 attacks. `occ` only blocks sliders; the attackers come
// from the board, so a piece left out of `occ` still counts.
Bitboard Board::attackers_to(Square s, Bitboard occ, Color by) const {
  const Bitboard them = by_color_[by];
  const Bitboard diag = (by_kind_[kBishop] | by_kind_[kQueen]) & them;
  const Bitboard orth = (by_kind_[kRook] | by_kind_[kQueen]) & them;
  return (kPawnAttacks[~by][s] & by_kind_[kPawn] & them) | (kKnightAttacks[s] & by_kind_[kKnight] & them) |
         (kKingAttacks[s] & by_kind_[kKing] & them) | (bishop(s, occ) & diag) | (rook(s, occ) & orth);
}

Bitboard Board::checkers() const {
  const Square k = king_square(side_);
  if (k == kNoSquare) return 0;
  return attackers_to(k, occupied(), ~side_);
}

Board::Context Board::check_context(Square king, Bitboard checkers) const {
  Context ctx;
  ctx.king = king;
  ctx.pinned = 0;
  ctx.occ = occupied();
  ctx.checkers = checkers;
  if (!checkers) {
    ctx.check_mask = ~Bitboard{0};
  } else if (!more_than_one(checkers)) {
    // A single check is answered by blocking or capturing: with the king on e1 and a rook on e8
    // the mask is e2 to e8. For a knight or an adjacent checker nothing lies between, leaving only
    // the capture.
    ctx.check_mask = between(king, lsb(checkers)) | checkers;
  } else {
    // Against two checkers no single block or capture helps, so only the king may move.
    ctx.check_mask = 0;
  }
  ctx.targets = ctx.check_mask & ~by_color_[side_];
  return ctx;
}

Board::Context Board::context() const {
  const Square king = king_square(side_);
  if (king == kNoSquare) return check_context(king, 0);
  const Color them = ~side_;
  Context ctx = check_context(king, attackers_to(king, occupied(), them));
  const Bitboard their = by_color_[them];
  // The rays are stopped by enemy pieces only and pass through own ones, so each sniper is the
  // first enemy piece on its line from the king.
  Bitboard snipers =
      (rook(ctx.king, their) & (by_kind_[kRook] | by_kind_[kQueen]) & their) |
      (bishop(ctx.king, their) & (by_kind_[kBishop] | by_kind_[kQueen]) & their);
  while (snipers) {
    const Square s = lsb(snipers);
    snipers &= snipers - 1;
    const Bitboard b = between(ctx.king, s) & ctx.occ;
    // Exactly one own piece in between is pinned: king e1, bishop e2, enemy rook e8 pins e2. With
    // another own piece on e4 neither is pinned, and with none the sniper is already a checker.
    if (b && !more_than_one(b) && (b & by_color_[side_])) ctx.pinned |= b;
  }
  return ctx;
}

Bitboard Board::ep_destination(const Context& ctx, Square from) const {
  // The square behind the pushed pawn: with file d and White to move it is d6, rank index 5.
  const Square ep = make_square(ep_file_, side_ == kWhite ? 5 : 2);
  if (!(kPawnAttacks[side_][from] & bit(ep))) return 0;
  if (ctx.king == kNoSquare) return bit(ep);
  // The capture empties two squares of the origin's rank; test the king directly.
  const Square captured = static_cast<Square>(side_ == kWhite ? ep - 8 : ep + 8);
  // With a white king on a5, pawns on d5 and e5 and a black rook on h5, exd6 opens the whole rank.
  // Neither pawn is pinned alone, so the pin data cannot show this.
  const Bitboard occ_after = (ctx.occ ^ bit(from) ^ bit(captured)) | bit(ep);
  // The captured pawn is still in the piece sets and would count as a checker, so it is masked
  // out; this lets en passant capture a pawn that gives check.
  return (attackers_to(ctx.king, occ_after, ~side_) & ~bit(captured)) ? 0 : bit(ep);
}

Bitboard Board::king_destinations(const Context& ctx) const {
  const Square from = ctx.king;
  const Color them = ~side_;
  const Bitboard their = by_color_[them];
  Bitboard targets = kKingAttacks[from] & ~by_color_[side_];
  if (!targets) return ctx.checkers ? 0 : castling_destinations(ctx);

  // Leaper attacks in bulk, then one slider test per square left.
  const Bitboard pawns = by_kind_[kPawn] & their;
  // The file masks drop captures that wrap round the board edge: a white pawn on a2 shifted by 7
  // would land on h2.
  const Bitboard pawn_attacks = them == kWhite
                                    ? ((pawns << 7) & ~kFileH) | ((pawns << 9) & ~kFileA)
                                    : ((pawns >> 9) & ~kFileH) | ((pawns >> 7) & ~kFileA);
  targets &= ~pawn_attacks;
  Bitboard knights = by_kind_[kKnight] & their;
  while (knights && targets) {
    targets &= ~kKnightAttacks[lsb(knights)];
    knights &= knights - 1;
  }
  const Bitboard their_king = by_kind_[kKing] & their;
  if (their_king) targets &= ~kKingAttacks[lsb(their_king)];

  const Bitboard diag = (by_kind_[kBishop] | by_kind_[kQueen]) & their;
  const Bitboard orth = (by_kind_[kRook] | by_kind_[kQueen]) & their;
  Bitboard out = targets;
  if (diag | orth) {
    // The king is lifted off so that it does not shield the squares behind it: in check from a
    // rook on e8, a king on e4 may not step back to e3.
    const Bitboard occ = ctx.occ ^ bit(from);
    while (targets) {
      const Square t = lsb(targets);
      targets &= targets - 1;
      // An enemy slider standing on t is not met by rays starting from t, so it can be captured
      // unless another piece guards it.
      if ((diag && (bishop(t, occ) & diag)) || (orth && (rook(t, occ) & orth))) out &= ~bit(t);
    }
  }
  if (!ctx.checkers) out |= castling_destinations(ctx);
  return out;
}

// Returns the squares of the rooks the king may castle with. The caller has to rule out check and
// make sure there is a king.
Bitboard Board::castling_destinations(const Context& ctx) const {
  const std::array<uint8_t, 2>& rights = castle_[side_];
  if (rights[0] == kNoFile && rights[1] == kNoFile) return 0;
  const Square from = ctx.king;
  const int rank = back_rank(side_);
  if (rank_of(from) != rank) return 0;
  const Color them = ~side_;
  Bitboard out = 0;
  for (int w = 0; w < 2; ++w) {
    const uint8_t rf = rights[w];
    if (rf == kNoFile) continue;
    const Square rook_from = make_square(rf, rank);
    const Square king_to = make_square(kKingCastleFile[w], rank);
    const Square rook_to = make_square(kRookCastleFile[w], rank);
    // Both paths must be clear apart from the two castling pieces. For e1 with the a1 rook the
    // king's span is c1 to e1 and the rook's a1 to d1, so b1, c1 and d1 must be empty.
    const Bitboard must_be_empty =
        (span(from, king_to) | span(rook_from, rook_to)) & ~bit(from) & ~bit(rook_from);
    if (ctx.occ & must_be_empty) continue;
    // Without king and rook, so that neither shields a square of the king's path.
    const Bitboard occ_after = ctx.occ ^ bit(from) ^ bit(rook_from);
    // Both ends are included, so a king that stays put is tested too: with king c1, rook b1 and an
    // enemy rook on a1, castling fails because c1 is attacked once b1 is vacated.
    Bitboard path = span(from, king_to);
    bool safe = true;
    while (path && safe) {
      const Square s = lsb(path);
      path &= path - 1;
      if (attackers_to(s, occ_after, them)) safe = false;
    }
    if (safe) out |= bit(rook_from);
  }
  return out;
}

Bitboard Board::legal_destinations(const Context& ctx, Square from) const {
  const PieceKind kind = mailbox_[from].kind;
  if (kind == kKing) return from == ctx.king ? king_destinations(ctx) : 0;
  if (more_than_one(ctx.checkers)) return 0;
  Bitboard out;
  switch (kind) {
    case kPawn: out = piece_destinations<kPawn>(ctx, from); break;
    case kKnight: out = piece_destinations<kKnight>(ctx, from); break;
    case kBishop: out = piece_destinations<kBishop>(ctx, from); break;
    case kRook: out = piece_destinations<kRook>(ctx, from); break;
    case kQueen: out = piece_destinations<kQueen>(ctx, from); break;
    default: return 0;
  }
  // A pinned piece may move only along the line through its king, up to and including the pinning
  // slider. For a knight this leaves nothing.
  if (ctx.pinned & bit(from)) out &= line(ctx.king, from);
  return out;
}

Board::Context Board::context_for(Square from, Bitboard checkers) const {
  const Square king = king_square(side_);
  if (king == kNoSquare) return check_context(king, 0);
  const Color them = ~side_;
  Context ctx = check_context(king, checkers);
  // Only a piece the king sees along a line can be pinned, by the slider that comes into
  // view behind it once it is lifted (the other lines stay as they are).
  const Bitboard their = by_color_[them];
  const Bitboard from_bit = bit(from);
  const Bitboard orth_view = rook(ctx.king, ctx.occ);
  if (orth_view & from_bit) {
    // Lifting the piece extends the view past it; subtracting the old view leaves just the newly
    // seen squares. With king e1 and a piece on e2, these are e3 onwards up to the next piece.
    const Bitboard behind = rook(ctx.king, ctx.occ ^ from_bit) & ~orth_view;
    if (behind & (by_kind_[kRook] | by_kind_[kQueen]) & their) ctx.pinned = from_bit;
    // A square lies on either a rook line or a bishop line from the king, not both, so the
    // diagonal test can be skipped.
    return ctx;
  }
  const Bitboard diag_view = bishop(ctx.king, ctx.occ);
  if (diag_view & from_bit) {
    const Bitboard behind = bishop(ctx.king, ctx.occ ^ from_bit) & ~diag_view;
    if (behind & (by_kind_[kBishop] | by_kind_[kQueen]) & their) ctx.pinned = from_bit;
  }
  return ctx;
}

bool Board::is_legal(Move m) const { return is_legal(m, checkers()); }

// `checkers` must belong to this very position, as the check mask is built from it without being
// recomputed.
bool Board::is_legal(Move m, Bitboard checkers) const {
  // Has to come before the mailbox lookup, which has 64 entries.
  if (m.from >= 64 || m.to >= 64) return false;
  const Piece p = mailbox_[m.from];
  if (p.empty() || p.color != side_) return false;
  // Only the moving piece's pin matters (the king's own moves need none).
  const Context ctx = context_for(m.from, checkers);
  if (!(legal_destinations(ctx, m.from) & bit(m.to))) return false;
  const bool promotes = p.kind == kPawn && (rank_of(m.to) == 0 || rank_of(m.to) == 7);
  if (promotes) return m.promo >= kKnight && m.promo <= kQueen;
  return m.promo == kNoKind;
}

bool Board::has_legal_move() const { return has_legal_move(checkers()); }

bool Board::has_legal_move(Bitboard checkers) const {
  // Most positions settle without the pin scan: out of check, a piece that stands on no line
  // through the king cannot be pinned, so any move it has is legal.
  const Square k = king_square(side_);
  // In check a free square is not enough, since the move must also answer the check; those
  // positions go to the full enumeration.
  if (k != kNoSquare && !checkers) {
    const Bitboard unpinnable = ~(rook(k, 0) | bishop(k, 0) | bit(k));
    const Bitboard free = ~by_color_[side_];
    for (Bitboard n = pieces(side_, kKnight) & unpinnable; n; n &= n - 1) {
      if (kKnightAttacks[lsb(n)] & free) return true;
    }
    const Bitboard occ = occupied();
    const Bitboard pawns = pieces(side_, kPawn) & unpinnable;
    // Single pushes suffice here: a double push needs the same first square empty, and captures
    // are left to the enumeration below.
    if ((side_ == kWhite ? pawns << 8 : pawns >> 8) & ~occ) return true;
    const Bitboard diag = (by_kind_[kBishop] | by_kind_[kQueen]) & by_color_[side_] & unpinnable;
    for (Bitboard b = diag; b; b &= b - 1) {
      if (bishop(lsb(b), occ) & free) return true;
    }
    const Bitboard orth = (by_kind_[kRook] | by_kind_[kQueen]) & by_color_[side_] & unpinnable;
    for (Bitboard r = orth; r; r &= r - 1) {
      if (rook(lsb(r), occ) & free) return true;
    }
  }
  bool found = false;
  // Groups are reported only with at least one destination, so the first call settles the answer
  // and returning true stops the scan.
  for_each_move_group([&](PieceKind, Square, Bitboard) {
    found = true;
    return true;
  });
  return found;
}

void Board::legal_moves(MoveList& out) const {
  out.size = 0;
  for_each_move_group([&](PieceKind kind, Square from, Bitboard dests) {
    while (dests) {
      const Square to = lsb(dests);
      dests &= dests - 1;
      if (kind == kPawn && (rank_of(to) == 0 || rank_of(to) == 7)) {
        for (int k = kKnight; k <= kQueen; ++k) out.push(Move{from, to, static_cast<PieceKind>(k)});
      } else {
        out.push(Move{from, to, kNoKind});
      }
    }
    return false;
  });
}

// Must run after side_ has changed, because pieces(side_, kPawn) has to mean the pawns that could
// capture. The masks stop h4 from counting a5 as a neighbour.
void Board::update_ep_after_push(Square pushed_to) {
  const Bitboard b = bit(pushed_to);
  const Bitboard beside = ((b << 1) & ~kFileA) | ((b >> 1) & ~kFileH);
  if (beside & pieces(side_, kPawn)) ep_file_ = static_cast<uint8_t>(file_of(pushed_to));
}

void Board::play(Move m) {
  const Color us = side_;
  const Color them = ~us;
  // Callers test legality first; a move from nowhere or from an empty square is ignored
  // anyway so that a wrong move can never index past the piece tables.
  if (m.from >= 64 || m.to >= 64 || mailbox_[m.from].empty()) return;
  const Piece p = mailbox_[m.from];
  const Piece target = mailbox_[m.to];
  // An en-passant chance lasts one move, so it is cleared before the new move may set another.
  ep_file_ = kNoFile;
  ++halfmove_;

  if (p.kind == kKing) {
    castle_[us] = {kNoFile, kNoFile};
    // A king moving onto its own rook is castling. The wing comes from which side the rook stands
    // on, not from its file, so any Chess960 start square works.
    if (target.kind == kRook && target.color == us) {
      const int rank = back_rank(us);
      const Wing w = file_of(m.to) > file_of(m.from) ? Wing::kH : Wing::kA;
      // Both pieces leave before either is placed, since their squares can overlap: king f1 and
      // rook g1 simply swap places.
      remove(m.from);
      remove(m.to);
      put(make_square(kKingCastleFile[static_cast<int>(w)], rank), p);
      put(make_square(kRookCastleFile[static_cast<int>(w)], rank), Piece{kRook, us});
      side_ = them;
      if (us == kBlack) ++fullmove_;
      return;
    }
  } else if (p.kind == kRook && rank_of(m.from) == back_rank(us)) {
    const uint8_t f = static_cast<uint8_t>(file_of(m.from));
    if (castle_[us][0] == f) castle_[us][0] = kNoFile;
    if (castle_[us][1] == f) castle_[us][1] = kNoFile;
  }

  if (!target.empty()) {
    halfmove_ = 0;
    // Capturing a rook on its home rank also ends the opponent's right to castle with it;
    // otherwise the right would name a rook that is gone.
    if (target.kind == kRook && rank_of(m.to) == back_rank(them)) {
      const uint8_t f = static_cast<uint8_t>(file_of(m.to));
      if (castle_[them][0] == f) castle_[them][0] = kNoFile;
      if (castle_[them][1] == f) castle_[them][1] = kNoFile;
    }
    remove(m.to);
  }

  remove(m.from);
  if (p.kind == kPawn) {
    halfmove_ = 0;
    // A pawn that changes file onto an empty square can only be taking en passant. For e5 to d6
    // the captured pawn is on 43 - 8 = 35, which is d5.
    if (target.empty() && file_of(m.from) != file_of(m.to)) {
      // En passant: the captured pawn stands behind the destination.
      remove(static_cast<Square>(us == kWhite ? m.to - 8 : m.to + 8));
    }
    if (m.promo >= kKnight && m.promo <= kQueen) {
      put(m.to, Piece{m.promo, us});
    } else {
      put(m.to, p);
    }
  } else {
    put(m.to, p);
  }

  side_ = them;
  if (us == kBlack) ++fullmove_;
  // A distance of 16 squares is two ranks, so this is a double push.
  if (p.kind == kPawn && (m.to > m.from ? m.to - m.from : m.from - m.to) == 16) update_ep_after_push(m.to);
}

// Castling rights survive a pass, but the en-passant chance is lost and both counters advance as
// for a quiet move.
bool Board::play_null() {
  if (in_check()) return false;
  ep_file_ = kNoFile;
  ++halfmove_;
  if (side_ == kBlack) ++fullmove_;
  side_ = ~side_;
  return true;
}

std::string Board::uci(Move m) {
  std::string s;
  s.reserve(5);
  s += static_cast<char>('a' + file_of(m.from));
  s += static_cast<char>('1' + rank_of(m.from));
  s += static_cast<char>('a' + file_of(m.to));
  s += static_cast<char>('1' + rank_of(m.to));
  // The letters follow the order of PieceKind, so the kind is the index; kNoKind adds nothing and
  // leaves four characters.
  if (m.promo < kNoKind) s += "pnbrqk"[m.promo];
  return s;
}

// The move counters take part, so the same placement reached with different clocks compares
// unequal.
bool operator==(const Board& a, const Board& b) {
  return a.by_kind_ == b.by_kind_ && a.by_color_ == b.by_color_ && a.mailbox_ == b.mailbox_ &&
         a.castle_ == b.castle_ && a.side_ == b.side_ && a.ep_file_ == b.ep_file_ &&
         a.halfmove_ == b.halfmove_ && a.fullmove_ == b.fullmove_;
}

}  // namespace tavrik::chess
