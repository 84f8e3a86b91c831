// The main-line walk shared by every book visitor: from the standard start, the moves of
// the main line up to max_ply, on the raw movetext bytes (comments are skipped, never
// decoded; variations never touch the board). The walk ends at the first unreadable or
// illegal move, or once max_ply plies are played, since nothing after them can count.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "chess/board.h"
#include "notation/san_reader.h"
#include "pgn/movetext_token.h"
#include "polyglot/polyglot.h"

namespace tavrik {

constexpr bool is_book_token_end(char c) {
  switch (c) {
    case '\t': case '\n': case '\r': case ' ': case '(': case ')': case ',': case ';': case '{': case '}':
      return true;
    default:
      return false;
  }
}

// counter.count(key, move, ply) is called for each counted move with the position before
// it; counter.played(board) right after the move is played.
template <typename Counter>
void walk_book_main_line(std::string_view movetext, uint32_t max_ply, Counter& counter) {
  if (max_ply == 0) return;
  chess::Board board = chess::Board::startpos();
  uint32_t ply = 0;
  uint32_t depth = 0;
  const char* p = movetext.data();
  const char* const end = p + movetext.size();
  while (p < end) {
    switch (*p) {
      case '\t': case '\n': case '\r': case ' ': case ',': case '}':
        ++p;
        continue;
      case '$':
        ++p;
        while (p < end && *p >= '0' && *p <= '9') ++p;
        continue;
      case '(':
        ++depth;
        ++p;
        continue;
      case ')':
        if (depth > 0) --depth;
        ++p;
        continue;
      case ';': {
        const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
        p = lf ? static_cast<const char*>(lf) : end;
        continue;
      }
      case '{': {
        const void* close = std::memchr(p + 1, '}', static_cast<size_t>(end - p - 1));
        p = close ? static_cast<const char*>(close) + 1 : end;
        continue;
      }
      default:
        break;
    }
    const char* q = p;
    while (q < end && !is_book_token_end(*q)) ++q;
    const std::string_view token(p, static_cast<size_t>(q - p));
    p = q;
    if (depth > 0) continue;
    const MovetextToken t = read_movetext_token(token);
    if (t.kind == MovetextToken::Kind::kNullMove) return;
    if (t.kind != MovetextToken::Kind::kMove) continue;
    const auto move = san_to_move(board, t.san);
    if (!move) return;
    counter.count(polyglot_key(board), polyglot_move(*move), ply);
    board.play(*move);
    ++ply;
    counter.played(board);
    if (ply >= max_ply) return;
  }
}

}  // namespace tavrik
