// Helpers for the evaluation tests: keys and move codes from FEN and coordinate texts,
// and book entries with their child index.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "polyglot/book_entry.h"
#include "book/book_pair_map.h"
#include "book_input/eval_dump.h"
#include "chess/board.h"
#include "polyglot/polyglot.h"

namespace tavrik::evals_test {

// Dump FENs of the start position and of the position after 1. e4.
inline const std::string kS0 = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
inline const std::string kE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -";

// A dump FEN (four fields) as a board.
inline chess::Board board_of(const std::string& fen4) {
  auto r = chess::Board::from_fen(fen4 + " 0 1", chess::CastlingMode::kStandard);
  EXPECT_TRUE(r.board.has_value()) << fen4;
  return r.board ? *r.board : chess::Board::startpos();
}

inline uint64_t key_of(const std::string& fen4) { return polyglot_key(board_of(fen4)); }

// Castling is given as the king taking its rook (e1h1).
inline chess::Move move_of(const std::string& uci) {
  auto m = parse_uci_move(uci);
  EXPECT_TRUE(m.has_value()) << uci;
  return m.value_or(chess::Move{});
}

inline uint16_t code_of(const std::string& uci) { return polyglot_move(move_of(uci)); }

struct BookMove {
  std::string fen;
  std::string move;
  uint16_t weight;
};

inline std::vector<BookEntry> entries_of(const std::vector<BookMove>& moves) {
  std::vector<BookEntry> out;
  for (const auto& m : moves) out.push_back(BookEntry{key_of(m.fen), code_of(m.move), m.weight});
  std::sort(out.begin(), out.end(), [](const BookEntry& a, const BookEntry& b) {
    return a.key != b.key ? a.key < b.key : a.move < b.move;
  });
  return out;
}

// The child of every book move, as the parallel build would have recorded it.
inline ChildIndex child_index_of(const std::vector<BookMove>& moves) {
  ChildIndex index;
  for (const auto& m : moves) {
    chess::Board b = board_of(m.fen);
    const chess::Move mv = move_of(m.move);
    EXPECT_TRUE(b.is_legal(mv)) << m.fen << " " << m.move;
    const uint64_t key = polyglot_key(b);
    b.play(mv);
    index[{key, code_of(m.move)}] = polyglot_key(b);
  }
  return index;
}

inline std::string hex(uint64_t v, int digits) {
  std::string s(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = "0123456789abcdef"[v & 15];
  return s;
}

}  // namespace tavrik::evals_test
