// The fixed table behind the move words of 2CB games: every move a piece could make on an
// empty board, in a set order, each word naming one entry. Generated, never stored; built
// once per process on first use and shared read-only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/status.h"

namespace tavrik::chessbase {

// Squares of the table count file by file: a1 = 0, a2 = 1, ..., a8 = 7, b1 = 8, ..., h8 = 63.
struct MoveTableEntry {
  uint8_t side = 2;       // 0 white, 1 black, 2 the invalid entry 0
  uint8_t piece = 0;      // 0 pawn, 1 knight, 2 bishop, 3 rook, 4 queen, 5 king
  uint8_t promotion = 6;  // 1 knight, 2 bishop, 3 rook, 4 queen, 6 none
  uint8_t from = 0;
  uint8_t to = 0;
  friend bool operator==(const MoveTableEntry&, const MoveTableEntry&) = default;
};

inline constexpr size_t kMoveTableSize = 45353;

struct MoveTable {
  std::array<MoveTableEntry, kMoveTableSize> entries{};
  // The entry of a word below kMoveTableSize (the caller checks the bound).
  const MoveTableEntry& operator[](uint16_t word) const { return entries[word]; }
};

// Generates the table; a count other than kMoveTableSize is an internal failure.
Status build_move_table(MoveTable& table);

// The process-wide table, built on the first call (other callers wait for the build).
// An internal failure when the build went wrong.
Result<const MoveTable*> move_table();

}  // namespace tavrik::chessbase
