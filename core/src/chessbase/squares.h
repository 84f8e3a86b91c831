// The three square numberings that meet in ChessBase data, each its own type so that one
// cannot be passed where another is meant:
//   CbSquare          move bytes of the classic files: file by file, a1 = 0, a2 = 1, ..., h8 = 63
//   AnnotationSquare  square bytes of annotations: file by file from 1, a1 = 1, a2 = 2, ..., h8 = 64
//   BoardSquare       the move generator's numbering: rank by rank, a1 = 0, b1 = 1, ..., h8 = 63
#pragma once

#include <cstdint>
#include <optional>

#include "chess/types.h"

namespace tavrik::chessbase {

struct BoardSquare {
  chess::Square value = 0;
  friend constexpr bool operator==(BoardSquare, BoardSquare) = default;
};

struct CbSquare {
  uint8_t value = 0;
  friend constexpr bool operator==(CbSquare, CbSquare) = default;
};

struct AnnotationSquare {
  uint8_t value = 0;
  friend constexpr bool operator==(AnnotationSquare, AnnotationSquare) = default;
};

// Only the low six bits count: a move byte may carry flags above them.
constexpr BoardSquare to_board(CbSquare s) {
  const uint8_t v = s.value & 63;
  return BoardSquare{static_cast<chess::Square>((v & 7) * 8 + (v >> 3))};
}

constexpr CbSquare to_cb(BoardSquare s) {
  const uint8_t v = s.value & 63;
  return CbSquare{static_cast<uint8_t>((v & 7) * 8 + (v >> 3))};
}

// Bytes outside 1..64 name no square.
constexpr std::optional<BoardSquare> to_board(AnnotationSquare s) {
  if (s.value < 1 || s.value > 64) return std::nullopt;
  return to_board(CbSquare{static_cast<uint8_t>(s.value - 1)});
}

constexpr AnnotationSquare to_annotation(BoardSquare s) {
  return AnnotationSquare{static_cast<uint8_t>(to_cb(s).value + 1)};
}

}  // namespace tavrik::chessbase
