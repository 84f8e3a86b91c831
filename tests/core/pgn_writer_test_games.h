// Building ExportGames for the PGN writer tests from a small move script: SAN tokens,
// "--" for a null move, "(" and ")" around a variation of the last move.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"
#include "game/move_code.h"
#include "notation/san_reader.h"
#include "pgn_writer/export_game.h"

namespace tavrik::test {

// The stored code of a legal board move (castling given king onto rook).
inline MoveCode encode_move(const chess::Board& board, chess::Move m) {
  using namespace chess;
  Square to = m.to;
  unsigned field = 0;
  const Piece piece = board.piece_at(m.from);
  const Piece target = board.piece_at(m.to);
  // The board gives castling as the king moving onto its own rook, while the code stores the
  // king's target on the g or c file. Both squares share a rank, so comparing them tells the side.
  if (piece.kind == kKing && !target.empty() && target.color == piece.color) {
    to = make_square(m.to > m.from ? 6 : 2, rank_of(m.from));
    field = 3;
  } else if (m.promo != kNoKind) {
    field = m.promo == kQueen ? 0 : m.promo == kRook ? 1 : m.promo == kBishop ? 2 : 3;
  }
  // The status describes the position after the move, so the move is played on a copy.
  Board after = board;
  after.play(m);
  const unsigned status = static_cast<unsigned>(status_of_position(after));
  // XOR with 56 flips the rank: e2e4 has squares 12 and 28, stored as 52 and 36, which gives
  // 0x0D24 with field and status 0.
  return static_cast<MoveCode>((to ^ 56) | ((m.from ^ 56) << 6) | (field << 12) | (status << 14));
}

// Tokens are split at spaces, so parentheses must stand alone, and they must balance.
inline std::vector<MoveCode> codes_from(std::string_view script, const chess::Board& start) {
  struct State {
    chess::Board board, before;
  };
  std::vector<State> saved;
  // With both boards at the start, a variation may even come first.
  State s{start, start};
  std::vector<MoveCode> codes;
  size_t i = 0;
  while (i < script.size()) {
    while (i < script.size() && script[i] == ' ') ++i;
    if (i >= script.size()) break;
    const size_t j = script.find(' ', i);
    const std::string_view token = script.substr(i, j == script.npos ? script.npos : j - i);
    i = j == script.npos ? script.size() : j;
    if (token == "(") {
      codes.push_back(VARIATION_START_CODE);
      // The state is saved before stepping back one move. Closing restores both boards, so another
      // variation can replace the same move.
      saved.push_back(s);
      s.board = s.before;
    } else if (token == ")") {
      codes.push_back(VARIATION_END_CODE);
      s = saved.back();
      saved.pop_back();
    } else if (token == "--") {
      codes.push_back(NULL_MOVE_CODE);
      s.before = s.board;
      s.board.play_null();
    } else {
      const auto m = san_to_move(s.board, token);
      if (!m) throw std::runtime_error("bad test move " + std::string(token));
      codes.push_back(encode_move(s.board, *m));
      s.before = s.board;
      s.board.play(*m);
    }
  }
  return codes;
}

inline ExportGame game_from(std::string_view script, GameResult result = GameResult::kAbsent) {
  ExportGame g;
  // Moves are read from the standard start; games with their own FEN call codes_from directly.
  g.moves = codes_from(script, chess::Board::startpos());
  g.result = result;
  return g;
}

}  // namespace tavrik::test
