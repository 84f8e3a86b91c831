// A chess position with legal-move generation: bitboards plus a mailbox, copied by value.
//
// Standard chess and Chess960 share one model: castle rights are kept as the file of the
// castling rook per side and wing, and castling is the king moving onto its own rook.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chess/attacks.h"
#include "chess/types.h"

namespace tavrik::chess {

// Why a FEN text was refused. kCastling is told apart from the rest so that callers can
// retry in the other castling notation or repair the castling field.
enum class FenError : uint8_t {
  kNone = 0,
  kBoard,          // "The board is invalid." (also a position that cannot stand: kings, pawns, checks)
  kSideToMove,     // "The side to move is invalid."
  kCastling,       // "The castling rights are invalid."
  kEnPassant,      // "The en passant square is invalid."
  kHalfmove,       // "The halfmove clock is invalid."
  kFullmove,       // "The fullmove number is invalid."
  kMissingField,   // "The FEN is missing a field."
  kTooManyFields,  // "The FEN has too many fields."
};
const char* fen_error_text(FenError e);

// kStandard: K/Q/k/q (or file letters) must name rooks on the a- and h-files with the king
// on the e-file. kChess960: file letters (Shredder) name any rook on the back rank;
// K/Q/k/q still mean the rooks on the h- and a-files.
enum class CastlingMode : uint8_t { kStandard, kChess960 };

class Board;
struct FenResult;

// Fixed-capacity list of moves; never allocates.
struct MoveList {
  std::array<Move, 256> moves;
  int size = 0;
  void push(Move m) { moves[size++] = m; }
  const Move* begin() const { return moves.data(); }
  const Move* end() const { return moves.data() + size; }
};

class Board {
 public:
  // An empty board (no pieces, white to move); mostly useful as a placeholder.
  Board();

  static Board startpos();
  // The Chess960 start position of number 0..959 (518 is the standard start with rights on
  // the a- and h-files); nothing for other numbers.
  static std::optional<Board> chess960(uint32_t number);
  // Reads a six-field FEN whose fields are separated by single spaces.
  static FenResult from_fen(std::string_view fen, CastlingMode mode);

  // FEN of the position; castling as KQkq when every right's rook stands on a corner file
  // (a or h) and the kings on the e-file, otherwise as Shredder file letters. Reads back
  // (in kChess960 mode, or kStandard when the rights are standard) to the same board.
  std::string fen() const;

  // --- What the position holds -------------------------------------------------------
  Piece piece_at(Square s) const { return mailbox_[s]; }
  Bitboard pieces(Color c, PieceKind k) const { return by_kind_[k] & by_color_[c]; }
  Bitboard pieces(PieceKind k) const { return by_kind_[k]; }
  Bitboard pieces(Color c) const { return by_color_[c]; }
  Bitboard occupied() const { return by_color_[kWhite] | by_color_[kBlack]; }
  Color side_to_move() const { return side_; }
  Square king_square(Color c) const;
  // File (0..7) of the castling rook of side c on wing w, or kNoFile without that right.
  uint8_t castle_file(Color c, Wing w) const { return castle_[c][static_cast<int>(w)]; }
  // En-passant file, or kNoFile. Kept only when a pawn of the side to move stands beside
  // the pushed pawn (whether the capture is legal is not tested), so boards compare equal
  // after the same moves whatever the FEN said.
  uint8_t ep_file() const { return ep_file_; }
  uint32_t halfmove_clock() const { return halfmove_; }
  uint32_t fullmove_number() const { return fullmove_; }

  // --- Checks and legality -----------------------------------------------------------
  Bitboard checkers() const;
  bool in_check() const { return checkers() != 0; }
  // Whether the move is legal here (castling in king-takes-rook form; a promotion must
  // name its piece, a non-promotion must not).
  bool is_legal(Move m) const;
  // The same for a caller that already holds checkers() of this position.
  bool is_legal(Move m, Bitboard checkers) const;
  bool has_legal_move() const;
  // The same for a caller that already holds checkers() of this position.
  bool has_legal_move(Bitboard checkers) const;

  // --- Making moves --------------------------------------------------------------------
  // Plays a legal move (the caller checked legality; anything else is undefined).
  void play(Move m);
  // Passes the move; refused (returns false, board unchanged) when in check.
  bool play_null();

  // --- Enumeration -------------------------------------------------------------------
  // Every legal move, promotions as four moves (knight, bishop, rook, queen), castling as
  // king-takes-rook.
  void legal_moves(MoveList& out) const;

  // Calls f(kind, from, destinations) for each piece of the side to move that has at least
  // one legal move; f returns true to stop early. Order: by kind (pawn, knight, bishop,
  // rook, queen, king); within a kind the unpinned pieces in increasing origin order, then
  // the pinned ones in increasing origin order. A castling destination is the rook's square.
  // A pawn reaching the last rank lists the square once; the caller expands promotions.
  template <typename F>
  void for_each_move_group(F&& f) const;

  // Coordinate text: from, to and a lower-case promotion letter (e7e8q); castling as the
  // king's square and the rook's square (e1h1).
  static std::string uci(Move m);

  friend bool operator==(const Board& a, const Board& b);

 private:
  // Check and pin data of the side to move, computed once per enumeration or legality test.
  struct Context {
    Bitboard checkers;
    Bitboard check_mask;  // squares a non-king move may go to (all when not in check)
    Bitboard pinned;
    Square king;
    Bitboard occ;      // every piece
    Bitboard targets;  // check_mask without the own pieces
  };
  Context context() const;
  // The same, with `pinned` told right for the piece on `from` only (it may hold no other).
  Context context_for(Square from, Bitboard checkers) const;
  // King, occupancy and the squares a non-king move may reach, from the checkers; no pins.
  Context check_context(Square king, Bitboard checkers) const;
  // Legal destinations of the piece on `from` (any kind).
  Bitboard legal_destinations(const Context& ctx, Square from) const;
  // Destinations of a non-king piece of kind K, before the pin restriction.
  template <PieceKind K>
  Bitboard piece_destinations(const Context& ctx, Square from) const;
  // The en-passant square when the pawn on `from` may take there, else 0.
  Bitboard ep_destination(const Context& ctx, Square from) const;
  Bitboard king_destinations(const Context& ctx) const;
  Bitboard castling_destinations(const Context& ctx) const;
  template <PieceKind K, typename F>
  bool groups_of_kind(const Context& ctx, F& f) const;
  Bitboard attackers_to(Square s, Bitboard occ, Color by) const;
  void put(Square s, Piece p);
  void remove(Square s);
  void update_ep_after_push(Square pushed_to);

  std::array<Bitboard, 6> by_kind_{};
  std::array<Bitboard, 2> by_color_{};
  std::array<Piece, 64> mailbox_{};
  std::array<std::array<uint8_t, 2>, 2> castle_{{{kNoFile, kNoFile}, {kNoFile, kNoFile}}};
  Color side_ = kWhite;
  uint8_t ep_file_ = kNoFile;
  uint32_t halfmove_ = 0;
  uint32_t fullmove_ = 1;
};

struct FenResult {
  std::optional<Board> board;  // set when error == kNone
  FenError error = FenError::kNone;
};

template <PieceKind K>
inline Bitboard Board::piece_destinations(const Context& ctx, Square from) const {
  if constexpr (K == kPawn) {
    const Bitboard empty = ~ctx.occ;
    Bitboard out;
    if (side_ == kWhite) {
      const Bitboard one = (bit(from) << 8) & empty;
      out = one | ((one << 8) & empty & (attacks::kRank1 << 24));
    } else {
      const Bitboard one = (bit(from) >> 8) & empty;
      out = one | ((one >> 8) & empty & (attacks::kRank1 << 32));
    }
    out |= attacks::kPawnAttacks[side_][from] & by_color_[~side_];
    out &= ctx.check_mask;
    if (ep_file_ != kNoFile) [[unlikely]]
      out |= ep_destination(ctx, from);
    return out;
  } else if constexpr (K == kKnight) {
    return attacks::kKnightAttacks[from] & ctx.targets;
  } else if constexpr (K == kBishop) {
    return attacks::bishop(from, ctx.occ) & ctx.targets;
  } else if constexpr (K == kRook) {
    return attacks::rook(from, ctx.occ) & ctx.targets;
  } else {
    static_assert(K == kQueen);
    return attacks::queen(from, ctx.occ) & ctx.targets;
  }
}

template <PieceKind K, typename F>
inline bool Board::groups_of_kind(const Context& ctx, F& f) const {
  const Bitboard mine = pieces(side_, K);
  Bitboard set = mine & ~ctx.pinned;
  while (set) {
    const Square from = attacks::lsb(set);
    set &= set - 1;
    const Bitboard dests = piece_destinations<K>(ctx, from);
    if (dests && f(K, from, dests)) return true;
  }
  if constexpr (K != kKnight) {  // a pinned knight never moves
    set = mine & ctx.pinned;
    while (set) {
      const Square from = attacks::lsb(set);
      set &= set - 1;
      const Bitboard dests = piece_destinations<K>(ctx, from) & attacks::line(ctx.king, from);
      if (dests && f(K, from, dests)) return true;
    }
  }
  return false;
}

template <typename F>
void Board::for_each_move_group(F&& f) const {
  const Context ctx = context();
  if (!attacks::more_than_one(ctx.checkers)) {
    if (groups_of_kind<kPawn>(ctx, f) || groups_of_kind<kKnight>(ctx, f) ||
        groups_of_kind<kBishop>(ctx, f) || groups_of_kind<kRook>(ctx, f) ||
        groups_of_kind<kQueen>(ctx, f))
      return;
  }
  if (ctx.king != kNoSquare) {
    const Bitboard dests = king_destinations(ctx);
    if (dests) f(kKing, ctx.king, dests);
  }
}

}  // namespace tavrik::chess
