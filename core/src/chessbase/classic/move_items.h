// Small pieces the classic move decoders share: building decoded items, the nesting limit,
// and the texts of a refused move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "chess/board.h"
#include "chessbase/source.h"
#include "chessbase/squares.h"

namespace tavrik::chessbase {


// Legality test and play of a move given as its parts. The hot loops call these rather
// than the board's own: a chess::Move they keep across calls is spilled byte by byte and
// read back as one word to go into a register, a store-forwarding stall on every call;
// built here from arguments, it is put together in registers.
bool legal_on(const chess::Board& board, chess::Square from, chess::Square to,
              chess::PieceKind promo);
void play_on(chess::Board& board, chess::Square from, chess::Square to, chess::PieceKind promo);

constexpr DecodedMove move_item(chess::Move m) {
  return DecodedMove{DecodedMoveTag::move, BoardSquare{m.from}, BoardSquare{m.to}, m.promo, 0};
}
constexpr DecodedMove marker_item(DecodedMoveTag tag) {
  return DecodedMove{tag, BoardSquare{}, BoardSquare{}, chess::kNoKind, 0};
}

constexpr BoardSquare board_square(int sqi) {
  return to_board(CbSquare{static_cast<uint8_t>(sqi)});
}
constexpr int cb_sqi(chess::Square s) { return to_cb(BoardSquare{s}).value; }

constexpr DecodeIssue make_issue(DecodeIssueKind kind, uint64_t value, uint32_t plies,
                                 size_t position) {
  return DecodeIssue{static_cast<uint32_t>(value), plies, static_cast<uint32_t>(position), kind};
}

// Why the board refuses a move, for the illegal-move messages.
std::string refusal_reason(const chess::Board& board, chess::Move m);

// The name of a square of the board ("e4").
std::string square_name(chess::Square s);

}  // namespace tavrik::chessbase
