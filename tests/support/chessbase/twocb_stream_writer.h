// Test-side writer of 2CB game streams: move words from the inverse of the move table,
// castling words, and the header words of the three kinds of start.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "chess/board.h"
#include "chessbase/setup_position.h"
#include "support/chessbase/classic_game_writer.h"

namespace tavrik::test::twocb {

inline constexpr uint16_t kNullWord = 0xFFFA;
inline constexpr uint16_t kBranchWord = 0xFFFD;
inline constexpr uint16_t kReturnWord = 0xFFFF;
inline constexpr uint16_t kSetupMark = 0xFFFB;
inline constexpr uint16_t kEndOfHeader = 0xFFFC;

// The first word naming a board move (squares a1 = 0, b1 = 1, ...) of the side to move;
// castling (king onto its own rook) as its castling word. The move must be one the table
// or the castling words can hold.
uint16_t twocb_move_word(const chess::Board& board, chess::Move move);

// Header words of a game from the standard position: 1, 0xFFFC.
std::vector<uint16_t> standard_start();
// Header words of a Chess960 start: 2, 0xFFFB, number, 0xFFFC.
std::vector<uint16_t> chess960_start(uint16_t number);
// Header words of a set-up start, stream kind 1 (setup from word 2) or 2 (w2 = 1000).
std::vector<uint16_t> setup_start(int kind, std::span<const PlacedPiece> pieces, bool black_to_move,
                                  uint8_t castling_flags, std::optional<uint8_t> ep_file, uint16_t move_number);
// The setup word of one placed piece (squares file by file).
uint16_t setup_piece_word(PlacedPiece piece);

// The move words of a game given in builder order (main line, each alternative bracketed
// right after the move it replaces), rebuilt as the stream's tree: after the header, the
// moves, branch and return words and the final return word. Throws on an item that is
// not a legal move.
std::vector<uint16_t> stream_words(const std::vector<GameItem>& items, const chess::Board& start);

}  // namespace tavrik::test::twocb
