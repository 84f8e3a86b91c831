// SCID's per-side piece list: a move byte names the moving piece by its slot here, so the
// decoder keeps both lists in step with the board.
#pragma once

#include <array>
#include <cstdint>

#include "chess/board.h"

namespace tavrik {

enum ScidPieceCode : uint8_t {
  kScidKing = 0,
  kScidQueen = 1,
  kScidRook = 2,
  kScidBishop = 3,
  kScidKnight = 4,
  kScidPawn = 5,
};

inline constexpr uint8_t kEmptySlot = 255;

struct PieceList {
  struct Slot {
    uint8_t code = kScidPawn;
    uint8_t square = kEmptySlot;  // board square, a1 = 0 ... h8 = 63
  };
  std::array<Slot, 16> slots{};
  uint8_t used = 0;

  // The first used slot on `square`, or -1.
  int find(uint8_t square) const {
    for (int i = 0; i < used; ++i) {
      if (slots[i].square == square) return i;
    }
    return -1;
  }

  // Takes the slot out: the last used slot moves into its place.
  void remove(int index) {
    const int last = used - 1;
    slots[index] = slots[last];
    slots[last] = Slot{};
    --used;
  }
};

// The lists of a game that starts from the standard position.
PieceList start_piece_list(chess::Color side);

// The list of one side of a set-up position: squares from rank 8 down, files a to h; the
// king takes slot 0 (moving whatever was there to the next free slot); at most 16 pieces.
PieceList build_piece_list(const chess::Board& board, chess::Color side);

}  // namespace tavrik
