// Reading and writing FEN texts.
#include <charconv>

#include "chess/attacks.h"
#include "chess/board.h"

namespace tavrik::chess {

using attacks::popcount;

namespace {

// Pairs an empty board with the reason for refusal; the one return that carries a board sets
// kNone.
FenResult refuse(FenError e) { return FenResult{std::nullopt, e}; }

PieceKind kind_of_letter(char c) {
  // Setting bit 0x20 folds upper case to lower, so 'N' and 'n' give the same kind and the caller
  // reads the colour from that bit itself.
  switch (c | 0x20) {
    case 'p': return kPawn;
    case 'n': return kKnight;
    case 'b': return kBishop;
    case 'r': return kRook;
    case 'q': return kQueen;
    case 'k': return kKing;
    default: return kNoKind;
  }
}

// A decimal number of digits only that fits in 32 bits.
bool read_u32(std::string_view s, uint32_t& out) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  // from_chars reports a value past 4294967295 as out of range, so overflow is refused instead of
  // wrapped. Leading zeros pass: "007" reads as 7.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// Fills a local board and gives up at the first bad field, so a caller never gets a half-read
// position. The order matters: the castling and en passant checks look up pieces and the side to
// move, which the earlier fields have set.
FenResult Board::from_fen(std::string_view fen, CastlingMode mode) {
  std::string_view field[6];
  int fields = 0;
  size_t start = 0;
  for (size_t i = 0; i <= fen.size(); ++i) {
    // The end of the text closes the last field as a space would. Two spaces in a row make an
    // empty field that counts, and a trailing space after six fields makes a seventh, which is
    // refused.
    if (i == fen.size() || fen[i] == ' ') {
      if (fields == 6) return refuse(FenError::kTooManyFields);
      field[fields++] = fen.substr(start, i - start);
      start = i + 1;
    }
  }
  if (fields < 6) return refuse(FenError::kMissingField);

  Board b;

  // Piece placement, rank 8 first.
  {
    int rank = 7;
    int file = 0;
    for (char c : field[0]) {
      if (c == '/') {
        // A rank may end only when its eight files are filled, and no slash may follow rank 1.
        // "4P3/" passes because 4 + 1 + 3 = 8.
        if (file != 8 || rank == 0) return refuse(FenError::kBoard);
        --rank;
        file = 0;
      } else if (c >= '1' && c <= '8') {
        file += c - '0';
        if (file > 8) return refuse(FenError::kBoard);
      } else {
        const PieceKind k = kind_of_letter(c);
        if (k == kNoKind || file >= 8) return refuse(FenError::kBoard);
        b.put(make_square(file, rank), Piece{k, (c & 0x20) ? kBlack : kWhite});
        ++file;
      }
    }
    if (rank != 0 || file != 8) return refuse(FenError::kBoard);
  }

  if (field[1] == "w") {
    b.side_ = kWhite;
  } else if (field[1] == "b") {
    b.side_ = kBlack;
  } else {
    return refuse(FenError::kSideToMove);
  }

  // Positions that cannot stand.
  for (Color c : {kWhite, kBlack}) {
    // Exactly one king a side has to be settled before king_square is used below.
    if (popcount(b.pieces(c, kKing)) != 1) return refuse(FenError::kBoard);
    const int pawns = popcount(b.pieces(c, kPawn));
    if (pawns > 8 || popcount(b.pieces(c)) > 16) return refuse(FenError::kBoard);
    auto extra = [&](PieceKind k, int initial) {
      const int n = popcount(b.pieces(c, k));
      return n > initial ? n - initial : 0;
    };
    // Surplus pieces must come from promoted pawns. Three knights and two queens make 1 + 1 = 2
    // promotions, so at most six pawns may remain.
    const int promoted = extra(kKnight, 2) + extra(kBishop, 2) + extra(kRook, 2) + extra(kQueen, 1);
    if (promoted > 8 - pawns) return refuse(FenError::kBoard);
  }
  if (b.pieces(kPawn) & (attacks::kRank1 | attacks::kRank8)) return refuse(FenError::kBoard);
  // The side that has just moved cannot have left its king attacked by the side now to move.
  if (b.attackers_to(b.king_square(~b.side_), b.occupied(), b.side_))
    return refuse(FenError::kBoard);

  // Castling: KQkq name the corner rooks, file letters name any back-rank rook.
  if (field[2] != "-") {
    if (field[2].empty()) return refuse(FenError::kCastling);
    for (char c : field[2]) {
      const Color color = (c >= 'a' && c <= 'z') ? kBlack : kWhite;
      const char lower = static_cast<char>(c | 0x20);
      int file;
      if (lower == 'k') {
        file = 7;
      } else if (lower == 'q') {
        file = 0;
      } else if (lower >= 'a' && lower <= 'h' && ((c >= 'a' && c <= 'h') || (c >= 'A' && c <= 'H'))) {
        file = lower - 'a';
      } else {
        return refuse(FenError::kCastling);
      }
      const int rank = color == kWhite ? 0 : 7;
      const Square king = b.king_square(color);
      if (rank_of(king) != rank) return refuse(FenError::kCastling);
      if (b.piece_at(make_square(file, rank)) != Piece{kRook, color})
        return refuse(FenError::kCastling);
      const int king_file = file_of(king);
      if (file == king_file) return refuse(FenError::kCastling);
      // The wing comes from where the rook stands relative to the king: with the king on b1, a
      // rook on c1 is on the h wing.
      const Wing wing = file > king_file ? Wing::kH : Wing::kA;
      if (lower == 'k' && wing != Wing::kH) return refuse(FenError::kCastling);
      if (lower == 'q' && wing != Wing::kA) return refuse(FenError::kCastling);
      // Standard mode still takes file letters, but only for a king on the e-file with a rook on
      // the a- or h-file.
      if (mode == CastlingMode::kStandard && (king_file != 4 || (file != 0 && file != 7)))
        return refuse(FenError::kCastling);
      uint8_t& slot = b.castle_[color][static_cast<int>(wing)];
      // A wing holds one right, so "KH" with the king on e1 names the h1 rook twice and is
      // refused.
      if (slot != kNoFile) return refuse(FenError::kCastling);
      slot = static_cast<uint8_t>(file);
    }
  }

  // En passant: the target square behind a pawn that just made a double step.
  if (field[3] != "-") {
    const std::string_view ep = field[3];
    if (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h') return refuse(FenError::kEnPassant);
    const int file = ep[0] - 'a';
    const int rank = ep[1] - '1';
    const Color us = b.side_;
    // Fixing the rank here also keeps both neighbouring ranks on the board. For e6 with White to
    // move the index is 5, the pushed pawn must stand on e5, and its origin e7 must be empty.
    if (rank != (us == kWhite ? 5 : 2)) return refuse(FenError::kEnPassant);
    const int dir = us == kWhite ? -1 : 1;  // towards the pushed pawn
    const Square target = make_square(file, rank);
    const Square pushed = make_square(file, rank + dir);
    const Square origin = make_square(file, rank - dir);
    if (!b.piece_at(target).empty() || b.piece_at(pushed) != Piece{kPawn, ~us} ||
        !b.piece_at(origin).empty())
      return refuse(FenError::kEnPassant);
    b.update_ep_after_push(pushed);
  }

  if (!read_u32(field[4], b.halfmove_)) return refuse(FenError::kHalfmove);
  uint32_t full = 0;
  if (!read_u32(field[5], full)) return refuse(FenError::kFullmove);
  // Zero is accepted but stored as 1.
  b.fullmove_ = full == 0 ? 1 : full;

  return FenResult{b, FenError::kNone};
}

std::string Board::fen() const {
  std::string out;
  out.reserve(90);
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const Piece p = mailbox_[make_square(file, rank)];
      if (p.empty()) {
        ++empty;
        continue;
      }
      // A run of empty squares is written just before the piece that ends it, or after the loop
      // when it reaches the h-file.
      if (empty) out += static_cast<char>('0' + empty);
      empty = 0;
      // The letters follow the PieceKind values from kPawn = 0 to kKing = 5, so empty squares must
      // be skipped first.
      const char letter = "PNBRQK"[p.kind];
      out += p.color == kWhite ? letter : static_cast<char>(letter | 0x20);
    }
    if (empty) out += static_cast<char>('0' + empty);
    if (rank) out += '/';
  }
  out += side_ == kWhite ? " w " : " b ";

  bool any = false;
  // Stays true only if every right held fits KQkq. One rook outside its corner or one king off the
  // e-file turns all the letters into file letters, so the two styles never mix.
  bool classic = true;
  for (int c = 0; c < 2; ++c) {
    for (int w = 0; w < 2; ++w) {
      if (castle_[c][w] == kNoFile) continue;
      any = true;
      const Square k = king_square(static_cast<Color>(c));
      if (castle_[c][w] != (w == 0 ? 0 : 7) || k == kNoSquare || file_of(k) != 4) classic = false;
    }
  }
  if (!any) {
    out += '-';
  } else {
    for (int c = 0; c < 2; ++c) {
      const char base = c == kWhite ? 'A' : 'a';
      // The h wing goes first to give the order KQ, then kq.
      for (int w = 1; w >= 0; --w) {
        const uint8_t f = castle_[c][w];
        if (f == kNoFile) continue;
        if (classic) {
          out += static_cast<char>((w == 1 ? 'K' : 'Q') | (c == kBlack ? 0x20 : 0));
        } else {
          // A rook file of 5 gives 'F' for White and 'f' for Black.
          out += static_cast<char>(base + f);
        }
      }
    }
  }

  if (ep_file_ == kNoFile) {
    out += " -";
  } else {
    out += ' ';
    out += static_cast<char>('a' + ep_file_);
    // The target lies behind a pawn of the side that has just moved, so White to move means rank
    // 6.
    out += side_ == kWhite ? '6' : '3';
  }
  out += ' ';
  out += std::to_string(halfmove_);
  out += ' ';
  out += std::to_string(fullmove_);
  return out;
}

}  // namespace tavrik::chess
