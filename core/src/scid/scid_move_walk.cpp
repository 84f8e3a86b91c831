/*
 * Replays SCID's move bytes on a GameBuilder while keeping both sides' piece lists in step with
 * its board. A byte of 11 to 15 is a marker; other bytes name a slot of the side to move in the
 * high four bits and a move code in the low four. Comment texts lie after the game-end marker, so
 * find_scid_comments has to run first on the same span, and the walk then takes one text per
 * comment marker.
 */
#include "scid/scid_move_walk.h"

#include "notation/pgn_command.h"
#include "pgn/pgn_text.h"

namespace tavrik {

using chess::Color;
using chess::Square;

namespace {

// These values do not clash with moves: they would be slot 0, the king's, with codes 11 to 15, and
// a king uses only 0 to 10.
constexpr uint8_t kNagMarker = 11;
constexpr uint8_t kCommentMarker = 12;
constexpr uint8_t kVariationStart = 13;
constexpr uint8_t kVariationEnd = 14;
constexpr uint8_t kGameEnd = 15;

constexpr int kKingOffsets[8] = {-9, -8, -7, -1, 1, 7, 8, 9};
constexpr int kKnightOffsets[8] = {-17, -15, -10, -6, 6, 10, 15, 17};

// Codes 0, 1 and 2 mean 7, 8 and 9 squares on, and each promotion piece repeats that cycle: code 4
// is 8 squares with a queen. Code 15 is the double step.
constexpr int pawn_offset(unsigned code) { return code == 15 ? 16 : 7 + static_cast<int>(code % 3); }

constexpr chess::PieceKind pawn_promotion(unsigned code) {
  if (code >= 3 && code <= 5) return chess::kQueen;
  if (code >= 6 && code <= 8) return chess::kRook;
  if (code >= 9 && code <= 11) return chess::kBishop;
  if (code >= 12 && code <= 14) return chess::kKnight;
  return chess::kNoKind;
}

constexpr uint8_t scid_code_of(chess::PieceKind kind) {
  switch (kind) {
    case chess::kQueen: return kScidQueen;
    case chess::kRook: return kScidRook;
    case chess::kBishop: return kScidBishop;
    default: return kScidKnight;
  }
}

bool on_board(int square) { return square >= 0 && square < 64; }

}  // namespace

void find_scid_comments(std::span<const uint8_t> moves, ScidDecodeScratch& scratch) {
  scratch.comments.clear();
  const size_t n = moves.size();
  // A NAG's value is skipped with its marker, since a value of 15 would otherwise look like the
  // game end. A queen's second byte needs no such step: the walk accepts only 64 to 127 there.
  size_t p = 0;
  while (p < n && moves[p] != kGameEnd) p += moves[p] == kNagMarker ? 2 : 1;
  if (p >= n) return;
  ++p;
  const char* base = reinterpret_cast<const char*>(moves.data());
  while (p < n) {
    size_t z = p;
    while (z < n && moves[z] != 0) ++z;
    // Empty texts are kept too, so that texts and markers still pair up in order.
    scratch.comments.emplace_back(base + p, z - p);
    p = z + 1;
  }
}

bool walk_scid_moves(std::span<const uint8_t> moves, PieceLists lists, GameBuilder& builder,
                     ScidDecodeScratch& scratch, uint64_t& moves_played) {
  std::vector<PieceListFrame>& frames = scratch.frames;
  frames.clear();
  PieceLists before;
  bool has_before = false;
  bool line_start = true;  // no move yet in this line: a comment here opens it
  size_t next_comment = 0;
  const size_t n = moves.size();
  size_t p = 0;

  while (p < n) {
    const uint8_t byte = moves[p++];
    if (byte >= kNagMarker && byte <= kGameEnd) {
      switch (byte) {
        case kNagMarker: {
          if (p >= n) return false;
          builder.add_nag(moves[p++]);
          break;
        }
        case kCommentMarker: {
          if (next_comment >= scratch.comments.size()) break;
          const std::string_view text = decode_pgn_text(scratch.comments[next_comment++], scratch.text);
          const std::string_view folded = collapse_line_breaks(text, scratch.folded);
          if (folded.empty()) break;
          if (line_start) {
            builder.add_starting_comment(folded);
          } else {
            builder.add_comment(folded);
          }
          break;
        }
        case kVariationStart:
          // A variation replaces the move just played, so its line starts from the lists before
          // that move. The current lists are saved as well, to go on with the outer line
          // afterwards.
          frames.push_back(PieceListFrame{lists, before, has_before});
          if (has_before) {
            lists = before;
            has_before = false;
          }
          builder.begin_variation();
          line_start = true;
          break;
        case kVariationEnd:
          if (!frames.empty()) {
            const PieceListFrame& f = frames.back();
            lists = f.current;
            before = f.before;
            has_before = f.has_before;
            frames.pop_back();
          }
          builder.end_variation();
          line_start = false;
          break;
        default:  // end of the game
          return true;
      }
      continue;
    }

    const Color side = builder.board().side_to_move();
    PieceList& mine = lists.side[side];
    PieceList& theirs = lists.side[~side];
    const unsigned slot_index = byte >> 4;
    const unsigned code = byte & 15;
    PieceList::Slot& slot = mine.slots[slot_index];
    if (slot.square == kEmptySlot) return false;
    const Square from = slot.square;
    const int file = chess::file_of(from);
    const int rank = chess::rank_of(from);
    // Taken before anything changes, because it becomes the state a following variation goes back
    // to.
    const PieceLists snapshot = lists;

    int target = -1;
    chess::PieceKind promo = chess::kNoKind;
    switch (slot.code) {
      case kScidKing:
        if (code == 0) {
          // Passing while in check would leave the wrong side to move: the game is broken.
          if (builder.board().in_check()) return false;
          builder.play_null_move();
          before = snapshot;
          has_before = true;
          line_start = false;
          continue;
        }
        if (code == 9 || code == 10) {
          const bool king_side = code == 10;
          const Square rook_square = chess::make_square(king_side ? 7 : 0, rank);
          // Castling is passed as the king moving to its own rook's square, while the lists get
          // the real end squares: king on g or c, rook on f or d.
          if (!builder.play_move(chess::Move{from, rook_square, chess::kNoKind}).is_ok()) return false;
          slot.square = chess::make_square(king_side ? 6 : 2, rank);
          const int rook = mine.find(rook_square);
          if (rook >= 0) mine.slots[rook].square = chess::make_square(king_side ? 5 : 3, rank);
          ++moves_played;
          before = snapshot;
          has_before = true;
          line_start = false;
          continue;
        }
        if (code > 8) return false;
        target = from + kKingOffsets[code - 1];
        break;
      case kScidQueen:
        // Codes 8 to 15 give a rank on the same file, 0 to 7 a file on the same rank. The queen's
        // own file would be no move, so it announces a second byte with the target: 91 means 27,
        // d4.
        if (code >= 8) {
          target = chess::make_square(file, static_cast<int>(code) - 8);
        } else if (static_cast<int>(code) != file) {
          target = chess::make_square(static_cast<int>(code), rank);
        } else {
          if (p >= n) return false;
          const uint8_t second = moves[p++];
          if (second < 64 || second > 127) return false;
          target = second - 64;
        }
        break;
      case kScidRook:
        target = code >= 8 ? chess::make_square(file, static_cast<int>(code) - 8)
                           : chess::make_square(static_cast<int>(code), rank);
        break;
      case kScidBishop:
        // The low three bits are the target file and bit 3 picks the diagonal: from c1 (2), code 6
        // goes 4 files right, 2 + 4 * 9 = 38, g5.
        target = from + (static_cast<int>(code & 7) - file) * ((code & 8) ? -7 : 9);
        break;
      case kScidKnight:
        if (code < 1 || code > 8) return false;
        target = from + kKnightOffsets[code - 1];
        break;
      default:  // pawn
        target = from + (side == chess::kWhite ? pawn_offset(code) : -pawn_offset(code));
        promo = pawn_promotion(code);
        break;
    }
    if (!on_board(target)) return false;
    const Square to = static_cast<Square>(target);

    const chess::Board& board = builder.board();
    int captured = -1;
    // The victim is looked up before play_move, while it is still on the board. A pawn changing
    // file onto an empty square takes en passant: for White landing on d6, 43 - 8 = 35, d5.
    if (slot.code == kScidPawn && chess::file_of(to) != file && board.piece_at(to).empty()) {
      captured = side == chess::kWhite ? target - 8 : target + 8;  // en passant
    } else if (!board.piece_at(to).empty()) {
      captured = target;
    }
    if (on_board(captured)) {
      const int index = theirs.find(static_cast<uint8_t>(captured));
      if (index >= 0) theirs.remove(index);
    }

    if (!builder.play_move(chess::Move{from, to, promo}).is_ok()) return false;
    slot.square = to;
    // The pawn keeps its slot number; only the code changes, so later bytes for this slot are read
    // as moves of the new piece.
    if (promo != chess::kNoKind) slot.code = scid_code_of(promo);
    ++moves_played;
    before = snapshot;
    has_before = true;
    line_start = false;
  }
  return true;
}

}  // namespace tavrik
