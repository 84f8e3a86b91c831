// Turns the events of one game, in the order a reader meets them (moves, null moves,
// variation boundaries, comments, NAGs), into its move list and annotation rows with move
// ids. Every importer drives one builder per game and ends it with finish().
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "base/record_limit.h"
#include "chess/board.h"
#include "game/built_game.h"
#include "game/move_code.h"
#include "game/records.h"

namespace tavrik {

// What was played last at a level: the one step from the previous board to the current one.
struct LastStep {
  chess::Move move;
  bool null_move = false;
};

// What an open variation saved of the line it branched from: one board, from which both the
// current and the previous board come back. With a previous board, `board` is it and `step`
// leads on to the current one; without, `board` is the current board.
struct VariationFrame {
  std::optional<std::string> pending_starting_comment;
  chess::Board board;
  LastStep step;
  bool had_previous = false;
};

class GameBuilder {
 public:
  explicit GameBuilder(const chess::Board& start);
  // The same, reusing the storage of an earlier game's move list (emptied here), so that
  // reading game after game need not grow fresh lists. This game's rows are appended to
  // `rows`, whose rows are kept: a reader can collect the rows of many games in one list.
  GameBuilder(const chess::Board& start, std::vector<MoveCode> moves, AnnotationRows rows);

  // Checks and plays a board move (castling as king takes own rook). An input error holds
  // the reason; after an error the builder must not be used again.
  Status play_move(chess::Move move);
  // play_move for a move the caller has already found legal on board(), as san_to_move
  // returns them: the legality test is not repeated.
  Status play_legal_move(chess::Move move);
  // Passes; does nothing at all when the side to move is in check.
  void play_null_move();
  // Opens a variation as an alternative to the last move played at this level.
  void begin_variation();
  // Closes the innermost open variation; does nothing when none is open.
  void end_variation();

  // Text after the current node (joined to pending text with one blank).
  void add_comment(std::string_view text);
  // Text before the next move; an empty text is ignored.
  void add_starting_comment(std::string_view text);
  // Sets the given fields on the row of the current node; absent values stay as they are.
  void set_annotation(std::optional<std::string_view> comment,
                      std::optional<std::string_view> starting_comment,
                      std::optional<std::span<const uint8_t>> nags);
  // A NAG for the current node (the first one opens its list).
  void add_nag(uint8_t nag) {
    has_pending_nags_ = true;
    pending_nags_.push_back(nag);
  }

  const chess::Board& board() const { return board_; }
  // Open variations: 0 on the main line.
  int32_t depth() const { return depth_; }
  // board().checkers(), kept from the status of the last move.
  chess::Bitboard checkers() const { return checkers_; }

  BuiltGame finish() &&;

 private:
  Status play(chess::Move move, bool known_legal);
  void flush_pending();
  // Index of the row of `move_id`, added when missing.
  size_t row_for(int32_t move_id);
  int32_t take_move_id();
  void update_minima();

  chess::Board board_;
  chess::Bitboard checkers_ = 0;  // of board_
  std::optional<chess::Board> previous_;
  LastStep last_step_;  // from previous_ to board_, when there is a previous_
  std::vector<VariationFrame> frames_;
  BuiltGame game_;  // moves, rows and summary values as they grow
  // Pending comment and NAGs, present when their flag is set; their room is kept.
  std::string pending_comment_;
  bool has_pending_comment_ = false;
  std::optional<std::string> pending_starting_comment_;
  std::vector<uint8_t> pending_nags_;
  bool has_pending_nags_ = false;
  std::optional<int32_t> target_;
  size_t rows_base_ = 0;  // rows before it are not this game's
  int32_t next_id_ = 0;
  int32_t depth_ = 0;
};

}  // namespace tavrik
