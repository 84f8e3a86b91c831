/*
 * Turns move bytes into decoded items by replaying them, since most opcodes name a numbered piece
 * and not its square. Each byte is first substituted using a running ply counter, then handled as
 * a marker, a two-byte escape or a table opcode. The slots tell where the numbered piece stands,
 * and the board decides whether its move is legal. Both must advance together on every move, or
 * later bytes would pick the wrong piece. The start of a line saves the pair and its end brings it
 * back.
 */
#include "chessbase/classic/one_byte_moves.h"

#include <array>
#include <string>

#include "chessbase/classic/move_items.h"

namespace tavrik::chessbase {

namespace {

// Offsets in file * 8 + rank numbering: 1 is one rank up and 8 is one file to the right. The
// knight's 17 is thus two files right and one rank up.
constexpr int kKingSteps[8] = {1, 9, 8, 7, -1, -9, -8, -7};
constexpr int kKnightSteps[8] = {17, 10, -6, -15, -17, -10, 6, 15};
// In order: one forward, two forward, capture towards the h-file, capture towards the a-file.
// Negating them for black also swaps the sides of the two captures.
constexpr int kPawnSteps[4] = {1, 2, 9, -7};  // for white; black's are negated

// Queen steps from each square: step s is group s / 7 (0 up the file, 1 along the rank,
// 2 and 3 the diagonals) at distance s % 7 + 1, wrapping around the board's edges. Rook
// steps are the queen's first 14, bishop steps its last 14.
constexpr std::array<std::array<int8_t, 28>, 64> slider_targets() {
  std::array<std::array<int8_t, 28>, 64> t{};
  for (int sqi = 0; sqi < 64; ++sqi) {
    const int f = sqi / 8, r = sqi % 8;
    for (int s = 0; s < 28; ++s) {
      const int d = s % 7 + 1;
      int target = 0;
      switch (s / 7) {
        case 0: target = f * 8 + ((r + d) & 7); break;
        case 1: target = ((f + d) & 7) * 8 + r; break;
        case 2: target = ((f + d) & 7) * 8 + ((r + d) & 7); break;
        // The mask also wraps negative values: rank 0 minus 1 becomes rank 7. Every entry
        // therefore lies in 0-63.
        default: target = ((f + d) & 7) * 8 + ((r - d) & 7); break;
      }
      t[sqi][s] = static_cast<int8_t>(target);
    }
  }
  return t;
}
constexpr auto kSliderTargets = slider_targets();

int sqi_of(int file, int rank) { return file * 8 + rank; }

Status fail(std::string text) { return Status::input_error(std::move(text)); }

// The decoder's state between opcodes; the line stack keeps whole copies so that a line's
// end restores the position and the numbering at once.
struct Position {
  // Board and slots describe the same moment and must be saved, restored and advanced as a pair.
  chess::Board board;
  PieceSlots slots;
};

struct Castle {
  chess::Move move;
  SlotMove slots;
};

// Castling of the side to move on one wing: the king onto its own rook; the slots see the
// king on the g- or c-file and the rook on the f- or d-file. Nothing without the right.
std::optional<Castle> castle_move(const chess::Board& board, bool king_side) {
  const chess::Color side = board.side_to_move();
  const uint8_t rook_file = board.castle_file(side, king_side ? chess::Wing::kH : chess::Wing::kA);
  if (rook_file == chess::kNoFile) return std::nullopt;
  const int home = side == chess::kWhite ? 0 : 7;
  const chess::Square king = board.king_square(side);
  const chess::Square rook = chess::make_square(rook_file, home);
  Castle c;
  // Without a king the rook's square stands in as the origin, so the move still holds real
  // squares; the slot view gets -1 instead.
  c.move = chess::Move{king == chess::kNoSquare ? rook : king, rook, chess::kNoKind};
  c.slots.kind = CbPiece::kKing;
  c.slots.white = side == chess::kWhite;
  c.slots.from = king == chess::kNoSquare ? -1 : cb_sqi(king);
  // For white the short castle puts the king on 6 * 8 + 0 = 48 and the rook on 40; for black they
  // go to 55 and 47.
  c.slots.to = sqi_of(king_side ? 6 : 2, home);
  c.slots.rook_from = cb_sqi(rook);
  c.slots.rook_to = sqi_of(king_side ? 5 : 3, home);
  return c;
}

// The slot view of an ordinary move on the board (before it is played).
SlotMove slot_move(const chess::Board& board, chess::Square from, chess::Square to,
                   chess::PieceKind promo) {
  const chess::Piece mover = board.piece_at(from);
  SlotMove s;
  s.kind = cb_piece_of(mover.kind);
  s.white = board.side_to_move() == chess::kWhite;
  s.from = cb_sqi(from);
  s.to = cb_sqi(to);
  const chess::Piece victim = board.piece_at(to);
  if (!victim.empty()) {
    s.captured = cb_piece_of(victim.kind);
    s.captured_sqi = s.to;
  } else if (mover.kind == chess::kPawn && chess::file_of(from) != chess::file_of(to)) {
    s.captured = CbPiece::kPawn;  // en passant: the passed pawn stands beside the mover
    // White's e5 pawn taking on d6 gives file 3 and rank 4, so sqi 28, which is d5.
    s.captured_sqi = sqi_of(chess::file_of(to), chess::rank_of(from));
  }
  if (promo != chess::kNoKind) s.promotion = cb_piece_of(promo);
  return s;
}

const char* illegal_text(CbPiece kind) {
  switch (kind) {
    case CbPiece::kKing: return "Illegal king move ";
    case CbPiece::kKnight: return "Illegal knight move ";
    case CbPiece::kPawn: return "Illegal pawn move ";
    default: return "Illegal slider move ";
  }
}

}  // namespace

// Steps are masked or reduced to their table's size, so no step of 0 or more reads outside it.
// Being in 0-63 does not make a target reachable: a king on sqi 7 (a8) with step 0 gets 8 (b1).
// Callers must still test legality.
int one_byte_step_target(CbPiece kind, int step, int sqi, bool white) {
  switch (kind) {
    case CbPiece::kKing: return sqi + kKingSteps[step & 7];
    case CbPiece::kKnight: return sqi + kKnightSteps[step & 7];
    case CbPiece::kPawn: return sqi + kPawnSteps[step & 3] * (white ? 1 : -1);
    case CbPiece::kQueen: return kSliderTargets[sqi & 63][step % 28];
    case CbPiece::kRook: return kSliderTargets[sqi & 63][step % 14];
    case CbPiece::kBishop: return kSliderTargets[sqi & 63][14 + step % 14];
    case CbPiece::kNone: break;
  }
  return -1;
}

Result<std::vector<DecodedMove>> decode_one_byte_moves(std::span<const uint8_t> bytes,
                                                       const EncodingMode& mode,
                                                       const chess::Board& start,
                                                       std::vector<DecodeIssue>& issues) {
  std::vector<DecodedMove> items;
  items.reserve(128);
  std::vector<Position> lines;
  Position now{start, initial_piece_slots(start, mode.third_flag)};
  // Counts played moves and null moves, not bytes, and wraps from 255 to 0. Neither it nor plies
  // is put back at the end of a line, because substitution follows the stream and not the
  // position.
  uint8_t p = 0;
  uint32_t plies = 0;
  const size_t n = bytes.size();
  size_t pos = 0;

  // Plays a checked move: slots first (they read the board before the move).
  auto play = [&](chess::Move m, const SlotMove& s) {
    update_piece_slots(now.slots, s);
    now.board.play(m);
    items.push_back(move_item(m));
    ++plies;
    ++p;
  };

  while (pos < n) {
    const size_t at = pos;
    const uint8_t op = mode.substitute(bytes[pos++], p);
    if (op == kOpIgnored) continue;
    // An unknown opcode is reported and skipped without advancing p, so the bytes after it are
    // still substituted as before.
    if (op >= kOpFirstUnknown && op <= kOpLastUnknown) {
      issues.push_back(make_issue(DecodeIssueKind::unknown_opcode, op, plies, at));
      continue;
    }
    if (op == kOpBeginLine) {
      if (lines.size() >= kMaxVariationDepth) return fail(kNestingTooDeep);
      lines.push_back(now);
      items.push_back(marker_item(DecodedMoveTag::begin_variation));
      continue;
    }
    if (op == kOpEndLine) {
      // An end marker with no line open closes the game. This is the normal way out, and bytes
      // after it are not looked at.
      if (lines.empty()) return items;
      now = lines.back();
      lines.pop_back();
      items.push_back(marker_item(DecodedMoveTag::end_variation));
      continue;
    }
    // No piece changes its square, so the slots stay as they are, but the ply still counts for
    // substitution.
    if (op == kOpNullMove) {
      if (!now.board.play_null()) return fail("Null move not allowed (in check)");
      items.push_back(marker_item(DecodedMoveTag::null_move));
      ++plies;
      ++p;
      continue;
    }
    const bool white = now.board.side_to_move() == chess::kWhite;

    if (op == kOpEscape) {
      if (n - pos < 2) return fail("Two-byte move truncated");
      // High byte first, both substituted with the same p. Bits 0-5 are the origin, 6-11 the
      // target and 12-15 the promotion. The word 0x39E6 gives 38 (e7), 39 (e8) and code 3, a
      // knight.
      const unsigned word =
          unsigned{mode.substitute(bytes[pos], p)} << 8 | mode.substitute(bytes[pos + 1], p);
      pos += 2;
      const int from = static_cast<int>(word & 63);
      const int to = static_cast<int>((word >> 6) & 63);
      // Equal squares mean castling, and the square itself picks the wing: 48 (g1) or 55 (g8) is
      // short, any other value long.
      if (from == to) {
        const bool king_side = to == 48 || to == 55;
        const std::optional<Castle> c = castle_move(now.board, king_side);
        if (!c) return fail(king_side ? "No short castle right" : "No long castle right");
        // Holding the right is not enough, as the position may still forbid the castle, so the
        // board is asked as well.
        if (!now.board.is_legal(c->move)) {
          return fail("Chess960 castle " + chess::Board::uci(c->move) + ": " +
                      refusal_reason(now.board, c->move));
        }
        play(c->move, c->slots);
        continue;
      }
      const chess::Square bf = board_square(from).value;
      const chess::Piece piece = now.board.piece_at(bf);
      if (piece.empty()) {
        return fail("No piece at from square " + square_name(bf) + " (sqi " + std::to_string(from) +
                    ")");
      }
      chess::Move m{bf, board_square(to).value, chess::kNoKind};
      const int to_rank = chess::rank_of(m.to);
      if (piece.kind == chess::kPawn && (to_rank == 0 || to_rank == 7)) {
        static constexpr chess::PieceKind kPromotions[4] = {chess::kQueen, chess::kRook,
                                                            chess::kBishop, chess::kKnight};
        const unsigned code = (word >> 12) & 15;
        // The code counts only for a pawn reaching a last rank; values from 4 up become a queen.
        m.promo = code < 4 ? kPromotions[code] : chess::kQueen;
      }
      if (!now.board.is_legal(m)) {
        return fail("Illegal two-byte move " + chess::Board::uci(m) + ": " +
                    refusal_reason(now.board, m));
      }
      play(m, slot_move(now.board, m.from, m.to, m.promo));
      continue;
    }

    const OpcodeEntry e = kOpcodeTable[op];
    const SlotRange range = slot_range(e.kind, white);
    // A number beyond the kind's range and an empty slot both give -1, so one test below handles
    // the two.
    const int sqi = e.number < range.size ? now.slots[range.first + e.number] : -1;
    if (sqi < 0) {
      // In the main line the moves so far are kept and decoding stops with two issues. If the bad
      // byte is at index 30 of 40, the second issue reports 9 bytes from position 31. Inside a
      // variation the whole decode fails instead.
      if (lines.empty()) {
        issues.push_back(make_issue(DecodeIssueKind::piece_not_on_board, op, plies, at));
        issues.push_back(make_issue(DecodeIssueKind::trailing_bytes, n - pos, plies, pos));
        return items;
      }
      return fail(std::string("Piece not on board: ") + cb_piece_name(e.kind) + " #" +
                  std::to_string(e.number) + " (white=" + (white ? "true" : "false") +
                  ", opcode=" + std::to_string(op) + ")");
    }
    // King steps 0-7 are ordinary; 8 is short castling and anything higher long. They must be
    // caught here, since the step function would mask them into plain king steps.
    if (e.kind == CbPiece::kKing && e.step >= 8) {
      const bool king_side = e.step == 8;
      const char* name = king_side ? "O-O" : "O-O-O";
      const std::optional<Castle> c = castle_move(now.board, king_side);
      if (!c)
        return fail(std::string(name) + " but no " + (king_side ? "short" : "long") +
                    " castle right");
      if (!now.board.is_legal(c->move)) {
        return fail(std::string("Illegal ") + name + ": " + refusal_reason(now.board, c->move));
      }
      play(c->move, c->slots);
      continue;
    }
    const int target = one_byte_step_target(e.kind, e.step, sqi, white);
    // Slider targets come from the wrapped table and cannot fail here, so the default text is left
    // to pawns.
    if (target < 0 || target > 63) {
      switch (e.kind) {
        case CbPiece::kKing: return fail("Invalid king to sqi");
        case CbPiece::kKnight: return fail("Invalid knight to sqi");
        default: return fail("Invalid pawn to sqi");
      }
    }
    const chess::Square from_sq = board_square(sqi).value;
    const chess::Square to_sq = board_square(target).value;
    if (!legal_on(now.board, from_sq, to_sq, chess::kNoKind)) {
      const chess::Move m{from_sq, to_sq, chess::kNoKind};
      std::string text = illegal_text(e.kind) + chess::Board::uci(m);
      if (e.kind == CbPiece::kQueen || e.kind == CbPiece::kRook || e.kind == CbPiece::kBishop) {
        text += " (from cb " + std::to_string(sqi) + " to cb " + std::to_string(target) + ")";
      }
      return fail(text + ": " + refusal_reason(now.board, m));
    }
    // Must run before play_on: the captured piece is read from the target square while it still
    // stands there.
    SlotMove s = slot_move(now.board, from_sq, to_sq, chess::kNoKind);
    s.kind = e.kind;  // the opcode's kind numbers the mover, whatever stands on its square
    s.number = e.number;
    update_piece_slots(now.slots, s);
    play_on(now.board, from_sq, to_sq, chess::kNoKind);
    items.push_back(DecodedMove{DecodedMoveTag::move, BoardSquare{from_sq}, BoardSquare{to_sq},
                                chess::kNoKind, 0});
    ++plies;
    ++p;
  }
  // The bytes ran out without a closing end marker. The items are still returned, possibly with
  // lines left open, and the issue carries the value 0.
  issues.push_back(make_issue(DecodeIssueKind::trailing_bytes, 0, plies, n));
  return items;
}

}  // namespace tavrik::chessbase
