// Writes games into the bytes of classic ChessBase move records (.cbg), in any of the twelve
// encodings, so that the readers can be tested without ChessBase files. Games come in the
// order the game builder takes them: the main line, each alternative right after the move
// it replaces, bracketed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"

namespace tavrik::test {

struct GameItem {
  enum Kind : uint8_t { kMove, kNull, kBegin, kEnd } kind = kMove;
  chess::Move move;  // castling as the king onto its own rook
  friend bool operator==(const GameItem&, const GameItem&) = default;
};

// Items from text: "e2e4", "e7e8q" (castling "e1h1"), "--" a null move, "(" and ")".
std::vector<GameItem> game_items(std::string_view text);
// The same items as text.
std::string game_items_text(const std::vector<GameItem>& items);

struct CbgWriteOptions {
  int mode = 0;
  std::optional<chess::Board> setup;  // written as a setup block when set
  // Close the game with a top-level end marker (as ChessBase does).
  bool end_marker = true;
  // Modes 10 and 11 with a setup: the filler between setup block and moves (8 or 4 bytes).
  int setup_filler = 8;
};

// The move bytes of a game in the mode's encoding (no record head). Fails (nothing) when a
// move is not legal or cannot be written in that encoding.
std::optional<std::vector<uint8_t>> encode_cbg_moves(const std::vector<GameItem>& items,
                                                     const chess::Board& start,
                                                     const CbgWriteOptions& options);

// A whole .cbg game record: head (flags, 24-bit length), setup block, moves.
std::optional<std::vector<uint8_t>> cbg_game_record(const std::vector<GameItem>& items,
                                                    const CbgWriteOptions& options);

// The 28-byte setup block of a position.
std::vector<uint8_t> setup_block_bytes(const chess::Board& board);

// The byte that decodes to `value` after p plies in the mode (mode 12: quotations).
uint8_t encode_cbg_byte(int mode, uint8_t value, uint8_t p);

}  // namespace tavrik::test
