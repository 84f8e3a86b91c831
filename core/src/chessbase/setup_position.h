// Set-up positions as the ChessBase files store them (placed pieces, side to move,
// castling flags, en-passant file, move number), turned into a board by way of a FEN text.
//
// Squares here count file by file (square = file * 8 + rank: a1 = 0, a2 = 1, ..., h8 = 63),
// unlike the board, which counts rank by rank.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"
#include "chess/board.h"

namespace tavrik {

// One placed piece: its square (file by file) and its FEN letter, "KQRBNP" white,
// lower case black.
struct PlacedPiece {
  uint8_t square = 0;
  char letter = 'P';
  friend bool operator==(const PlacedPiece&, const PlacedPiece&) = default;
};

// Castling flags of a set-up position.
inline constexpr uint8_t kSetupWhiteLong = 1;
inline constexpr uint8_t kSetupWhiteShort = 2;
inline constexpr uint8_t kSetupBlackLong = 4;
inline constexpr uint8_t kSetupBlackShort = 8;

// The FEN text of a set-up (castling as rook file letters), nothing for a square above 63.
// A later piece on a square replaces an earlier one; a letter outside the twelve is
// written as '?', so that the text cannot be read as a position.
std::optional<std::string> setup_fen(std::span<const PlacedPiece> pieces, bool black_to_move,
                                     uint8_t castling_flags, std::optional<uint8_t> ep_file,
                                     uint32_t move_number);

// The board of a set-up, or the input error "Invalid sqi in setup" / "Invalid setup FEN
// '{fen}': {reason}".
Result<chess::Board> setup_to_board(std::span<const PlacedPiece> pieces, bool black_to_move,
                                    uint8_t castling_flags, std::optional<uint8_t> ep_file,
                                    uint32_t move_number);

// The FEN letter of the piece on a board square (a1 = 0, b1 = 1, ...), nothing when empty.
std::optional<char> fen_piece_letter(const chess::Board& board, chess::Square square);

// Every piece of the board, visiting a1, b1, ..., h8, with squares numbered file by file.
std::vector<PlacedPiece> board_piece_list(const chess::Board& board);

}  // namespace tavrik
