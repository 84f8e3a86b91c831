/*
 * Turns a sequence of moves, variations and comments into a flat list of move codes and annotation
 * rows keyed by move id. Comments and NAGs wait as pending until the next event and then go to the
 * id handed out last, while a starting comment waits for the move that follows it. Entering a
 * variation steps the board back by one move and saves a frame, and leaving it restores that
 * frame. Finishing flushes what is pending and moves the result out, so it has to be the last
 * call.
 */
#include "game/game_builder.h"

#include <cstdlib>
#include <utility>

namespace tavrik {

using chess::Board;
using chess::Move;
using chess::Square;

namespace {

// Moving from an optional leaves it engaged, so the slot is reset explicitly to read as empty
// afterwards.
template <typename T>
std::optional<T> take(std::optional<T>& slot) {
  std::optional<T> out = std::move(slot);
  slot.reset();
  return out;
}

void append_square(std::string& out, Square s) {
  if (s >= 64) {
    out += '-';
    return;
  }
  out += static_cast<char>('a' + chess::file_of(s));
  out += static_cast<char>('1' + chess::rank_of(s));
}

void join_text(std::optional<std::string>& slot, std::string_view text) {
  if (!slot) {
    slot.emplace(text);
  } else {
    *slot += ' ';
    *slot += text;
  }
}

uint8_t count(const Board& b, chess::Color c, chess::PieceKind k) {
  return static_cast<uint8_t>(chess::attacks::popcount(b.pieces(c, k)));
}

void lower(uint8_t& minimum, uint8_t value) {
  if (value < minimum) minimum = value;
}

}  // namespace

GameBuilder::GameBuilder(const Board& start) : GameBuilder(start, {}, {}) {}

GameBuilder::GameBuilder(const Board& start, std::vector<MoveCode> moves, AnnotationRows rows)
    : board_(start), checkers_(start.checkers()) {
  // The caller's vector is taken only for its room; its old contents are dropped.
  game_.moves = std::move(moves);
  game_.moves.clear();
  game_.moves.reserve(128);
  game_.annotations = std::move(rows);
  // Rows below this index belong to the caller, and the builder adds its own after them.
  rows_base_ = game_.annotations.size();
  game_.first_annotation = rows_base_;
  using namespace chess;
  game_.min_wp = count(start, kWhite, kPawn);
  game_.min_wn = count(start, kWhite, kKnight);
  game_.min_wb = count(start, kWhite, kBishop);
  game_.min_wr = count(start, kWhite, kRook);
  game_.min_wq = count(start, kWhite, kQueen);
  game_.min_bp = count(start, kBlack, kPawn);
  game_.min_bn = count(start, kBlack, kKnight);
  game_.min_bb = count(start, kBlack, kBishop);
  game_.min_br = count(start, kBlack, kRook);
  game_.min_bq = count(start, kBlack, kQueen);
}

void GameBuilder::update_minima() {
  using namespace chess;
  lower(game_.min_wp, count(board_, kWhite, kPawn));
  lower(game_.min_wn, count(board_, kWhite, kKnight));
  lower(game_.min_wb, count(board_, kWhite, kBishop));
  lower(game_.min_wr, count(board_, kWhite, kRook));
  lower(game_.min_wq, count(board_, kWhite, kQueen));
  lower(game_.min_bp, count(board_, kBlack, kPawn));
  lower(game_.min_bn, count(board_, kBlack, kKnight));
  lower(game_.min_bb, count(board_, kBlack, kBishop));
  lower(game_.min_br, count(board_, kBlack, kRook));
  lower(game_.min_bq, count(board_, kBlack, kQueen));
}

size_t GameBuilder::row_for(int32_t move_id) {
  // Ids only grow, so the target's row, when there is one, is the last.
  AnnotationRows& rows = game_.annotations;
  // The size test comes first so that a caller's row that happens to carry the same move id is not
  // mistaken for this game's.
  if (rows.size() == rows_base_ || rows.move_id(rows.size() - 1) != move_id) {
    return rows.add(0, move_id);
  }
  return rows.size() - 1;
}

// Has to run before a new id is taken, or the texts would land on the following node instead of
// the one they were written for.
void GameBuilder::flush_pending() {
  if (!has_pending_comment_ && !has_pending_nags_) return;
  // Copied straight into the row; without a node to attach to yet, dropped.
  if (target_) {
    const size_t row = row_for(*target_);
    if (has_pending_comment_) game_.annotations.set_comment(row, pending_comment_);
    if (has_pending_nags_) game_.annotations.set_nags(row, pending_nags_);
  }
  pending_comment_.clear();
  has_pending_comment_ = false;
  pending_nags_.clear();
  has_pending_nags_ = false;
}

// Moves, null moves, variation ends and the finish each take one id; a variation start takes none.
// If a move has id n, a one-move variation after it uses n+1 for its move and n+2 for its end, and
// the next move gets n+3.
int32_t GameBuilder::take_move_id() {
  const int32_t id = next_id_++;
  target_ = id;
  return id;
}

Status GameBuilder::play_move(Move move) { return play(move, false); }

Status GameBuilder::play_legal_move(Move move) { return play(move, true); }

Status GameBuilder::play(Move move, bool known_legal) {
  // Done before the checks, so pending texts reach the previous node even when this move is
  // refused.
  flush_pending();

  if (move.from >= 64 || board_.piece_at(move.from).empty()) {
    std::string error = "no piece on ";
    append_square(error, move.from);
    return Status::input_error(std::move(error));
  }

  const chess::Piece piece = board_.piece_at(move.from);
  Square code_to = move.to;
  unsigned promo_field = 0;
  // Castling is recognised both as a king step of more than one file and as the king moving onto
  // its own rook. A long king step that is no castling also passes here and is left to the
  // legality test below.
  const bool castling =
      piece.kind == chess::kKing && move.to < 64 &&
      (std::abs(chess::file_of(move.from) - chess::file_of(move.to)) > 1 ||
       board_.piece_at(move.to) == chess::Piece{chess::kRook, board_.side_to_move()});
  if (castling) {
    // Both notations get the same code: e1 to g1 and e1 to h1 are each stored with g1 as target.
    // The board itself still plays the move as it was given.
    const int file = chess::file_of(move.to) > chess::file_of(move.from) ? 6 : 2;
    code_to = chess::make_square(file, chess::rank_of(move.from));
    promo_field = 3;
  } else {
    switch (move.promo) {
      case chess::kKnight:
        promo_field = 3;
        break;
      case chess::kBishop:
        promo_field = 2;
        break;
      case chess::kRook:
        promo_field = 1;
        break;
      default:
        promo_field = 0;
        break;
    }
  }

  // The range test applies to known legal moves as well and runs before the legality test. Up to
  // here neither board nor move list has changed, so a refused move leaves both intact.
  if (move.to >= 64 || (!known_legal && !board_.is_legal(move))) {
    std::string error = "illegal move ";
    append_square(error, move.from);
    append_square(error, move.to);
    if (move.promo != chess::kNoKind && move.promo < chess::kKing) error += "pnbrq"[move.promo];
    error += ": The move played was illegal.";
    return Status::input_error(std::move(error));
  }

  // Mover and captured material are read before the move is played, since afterwards the turn has
  // passed and the captured piece is gone. Comparing files catches en passant, where the target
  // square is empty.
  const chess::Color mover = board_.side_to_move();
  // Only a capture or a promotion lowers a piece count.
  const bool material_drops =
      !castling &&
      (!board_.piece_at(move.to).empty() || move.promo != chess::kNoKind ||
       (piece.kind == chess::kPawn && chess::file_of(move.from) != chess::file_of(move.to)));
  // Kept so that a variation opened next can replace this move, starting from the position before
  // it.
  previous_ = board_;
  last_step_ = LastStep{move, false};
  board_.play(move);
  checkers_ = board_.checkers();
  const MoveStatus status = status_of_position(board_, checkers_);
  game_.moves.push_back(make_move_code(move.from, code_to, promo_field, status));

  // Inside variations only the total count grows; the summary values describe the main line alone.
  if (depth_ == 0) {
    ++game_.main_line_plies;
    game_.last_status = status;
    if (material_drops) update_minima();
    if (move.promo != chess::kNoKind)
      (mover == chess::kWhite ? game_.has_promo_w : game_.has_promo_b) = true;
  }
  ++game_.total_moves;

  const int32_t id = take_move_id();
  // Attached after the new id is taken, so the text belongs to this move and not to the one
  // before.
  if (pending_starting_comment_) {
    game_.annotations.set_starting_comment(row_for(id), *pending_starting_comment_);
    pending_starting_comment_.reset();
  }
  return Status::ok();
}

void GameBuilder::play_null_move() {
  // Copied first because a successful null move changes the board in place.
  Board before = board_;
  if (!board_.play_null()) return;  // refused in check: nothing changes, pending texts stay
  checkers_ = board_.checkers();
  flush_pending();
  game_.moves.push_back(NULL_MOVE_CODE);
  previous_ = std::move(before);
  last_step_ = LastStep{chess::Move{}, true};
  const int32_t id = take_move_id();
  if (pending_starting_comment_) {
    game_.annotations.set_starting_comment(row_for(id), *pending_starting_comment_);
    pending_starting_comment_.reset();
  }
}

void GameBuilder::begin_variation() {
  flush_pending();
  game_.moves.push_back(VARIATION_START_CODE);
  ++depth_;
  // A variation is an alternative to the last move, so the board returns to the position before
  // it. Clearing `previous_` makes a second variation opened before any move start from this same
  // position. The outer starting comment is parked in the frame so that the variation's first move
  // does not take it.
  if (previous_) {
    frames_.push_back(VariationFrame{take(pending_starting_comment_), *previous_, last_step_, true});
    board_ = *previous_;
    checkers_ = board_.checkers();
    previous_.reset();
  } else {
    // With no move to replace, the variation starts from the current board.
    frames_.push_back(VariationFrame{take(pending_starting_comment_), board_, LastStep{}, false});
  }
}

void GameBuilder::end_variation() {
  // An end without an open variation is ignored and writes no code.
  if (frames_.empty()) return;
  game_.moves.push_back(VARIATION_END_CODE);
  --depth_;
  // A starting comment that no move followed becomes the comment of the variation's end. Flushing
  // before the id is taken gives other pending texts to the variation's last node.
  std::optional<std::string> unused_start = take(pending_starting_comment_);
  flush_pending();
  const int32_t id = take_move_id();
  if (unused_start) game_.annotations.set_comment(row_for(id), *unused_start);

  VariationFrame& frame = frames_.back();
  board_ = frame.board;
  // The frame holds the position before the replaced move. Setting `previous_` to it lets a
  // further variation branch from the same point, and replaying the step brings back the position
  // where the outer line goes on.
  if (frame.had_previous) {
    previous_ = frame.board;
    last_step_ = frame.step;
    // The step was played from this board before, so it plays again.
    if (frame.step.null_move) {
      board_.play_null();
    } else {
      board_.play(frame.step.move);
    }
  } else {
    previous_.reset();
  }
  checkers_ = board_.checkers();
  // Must precede the pop, which destroys the frame that `frame` refers to.
  pending_starting_comment_ = std::move(frame.pending_starting_comment);
  frames_.pop_back();
}

void GameBuilder::add_comment(std::string_view text) {
  // The flag, not the text, tells whether a comment is pending, so an empty one still counts.
  // Successive comments join with a space: "a" and "b" give "a b".
  if (has_pending_comment_) pending_comment_ += ' ';
  pending_comment_ += text;
  has_pending_comment_ = true;
}

void GameBuilder::add_starting_comment(std::string_view text) {
  // Empty texts are skipped here, so they neither create a starting comment nor add a space.
  if (!text.empty()) join_text(pending_starting_comment_, text);
}

void GameBuilder::set_annotation(std::optional<std::string_view> comment,
                                 std::optional<std::string_view> starting_comment,
                                 std::optional<std::span<const uint8_t>> nags) {
  // Writes straight to the row of the latest id, bypassing the pending texts; a pending comment
  // flushed later for that id replaces the one set here.
  if (!target_ || (!comment && !starting_comment && !nags)) return;
  const size_t row = row_for(*target_);
  if (comment) game_.annotations.set_comment(row, *comment);
  if (starting_comment) game_.annotations.set_starting_comment(row, *starting_comment);
  if (nags) game_.annotations.set_nags(row, *nags);
}

BuiltGame GameBuilder::finish() && {
  std::optional<std::string> unused_start = take(pending_starting_comment_);
  flush_pending();
  // The end of the game takes an id of its own, which holds a starting comment no move followed.
  // The flush above has already given the other pending texts to the last node.
  const int32_t id = take_move_id();
  if (unused_start) game_.annotations.set_comment(row_for(id), *unused_start);
  // Variations still open are abandoned as they stand.
  return std::move(game_);
}

}  // namespace tavrik
