// Playing moves on the board: castling in both chess variants, loss of castle rights,
// en passant, promotions, the null move, enumeration order and Chess960 start numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chess/board.h"

namespace tavrik::chess {
namespace {

Board read(const std::string& fen) {
  const FenResult r = Board::from_fen(fen, CastlingMode::kChess960);
  EXPECT_EQ(r.error, FenError::kNone) << fen;
  return r.board.value_or(Board());
}

Move mv(const std::string& u) {
  Move m{make_square(u[0] - 'a', u[1] - '1'), make_square(u[2] - 'a', u[3] - '1'), kNoKind};
  if (u.size() > 4) {
    const std::string kinds = "pnbrqk";
    m.promo = static_cast<PieceKind>(kinds.find(u[4]));
  }
  return m;
}

// Plays a sequence of moves, each of which must be legal, and returns the FEN.
std::string after(const std::string& fen, const std::vector<std::string>& moves) {
  Board b = read(fen);
  for (const std::string& u : moves) {
    EXPECT_TRUE(b.is_legal(mv(u))) << fen << " " << u;
    if (!b.is_legal(mv(u))) return "illegal " + u;
    b.play(mv(u));
  }
  return b.fen();
}

TEST(BoardPlay, CastlingPutsKingAndRookOnTheirFiles) {
  struct Case {
    const char* fen;
    const char* move;
    const char* result;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 10", "e1h1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 4 10"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 10", "e1a1", "r3k2r/8/8/8/8/8/8/2KR3R b kq - 4 10"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 10", "e8h8", "r4rk1/8/8/8/8/8/8/R3K2R w KQ - 4 11"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 10", "e8a8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 4 11"},
      // Chess960: king beside its rook, king already on its destination, king and rook swapping.
      {"1k6/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "1k6/8/8/8/8/8/8/2KR4 b - - 1 1"},
      {"1k6/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "1k6/8/8/8/8/8/8/5RK1 b - - 1 1"},
      {"1k6/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "1k6/8/8/8/8/8/8/5RK1 b - - 1 1"},
      {"1k6/8/8/8/8/8/8/3RK3 w D - 0 1", "e1d1", "1k6/8/8/8/8/8/8/2KR4 b - - 1 1"},
      {"k7/8/8/8/8/8/8/1R3K2 w B - 0 1", "f1b1", "k7/8/8/8/8/8/8/2KR4 b - - 1 1"},
      {"1k6/8/8/8/8/8/8/R6K w A - 0 1", "h1a1", "1k6/8/8/8/8/8/8/2KR4 b - - 1 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(after(c.fen, {c.move}), c.result) << c.fen << " " << c.move;
}

TEST(BoardPlay, CastlingRefusals) {
  struct Case {
    const char* fen;
    const char* move;
    bool legal;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", false},  // only king-takes-rook
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", false},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1h1", false},   // no right
      {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "e1a1", false}, // b1 occupied
      {"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", "e1h1", false}, // g1 occupied
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", true},
      {"r3k2r/8/8/8/8/8/6q1/R3K2R w KQkq - 0 1", "e1h1", false}, // f1 attacked
      {"r3k2r/8/8/8/7b/8/8/R3K2R w KQkq - 0 1", "e1h1", false},  // in check
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", true},
      {"r3k2r/8/8/8/8/8/1q6/R3K2R w KQkq - 0 1", "e1a1", false},  // c1/d1 attacked
      {"r3k2r/1r6/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", true},   // only b1 attacked: fine
      {"r3k2r/6r1/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", false},  // g1 attacked
      // The castling rook shields the king's destination from a rook beyond it.
      {"4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", "d1b1", false},
      {"4k3/8/8/8/8/8/8/1R1K4 w B - 0 1", "d1b1", true},
      // Rook on g1, king on f1: the king's destination is the rook's square.
      {"4k3/8/8/8/8/8/8/5KRr w G - 0 1", "f1g1", false},
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", true},
      // Squares between the rook and its destination must be empty too.
      {"4k3/8/8/8/8/8/8/RB2K3 w A - 0 1", "e1a1", false},
      {"4k3/8/8/8/8/8/8/R1BK4 w A - 0 1", "d1a1", false},
      {"4k3/8/8/8/8/8/8/2RK1B2 w C - 0 1", "d1c1", true},
  };
  for (const Case& c : cases) {
    const Board b = read(c.fen);
    EXPECT_EQ(b.is_legal(mv(c.move)), c.legal) << c.fen << " " << c.move;
  }
}

TEST(BoardPlay, CastleRightsAreLost) {
  const char* start = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  EXPECT_EQ(after(start, {"e1e2"}), "r3k2r/8/8/8/8/8/4K3/R6R b kq - 1 1");
  EXPECT_EQ(after(start, {"h1h2"}), "r3k2r/8/8/8/8/8/7R/R3K3 b Qkq - 1 1");
  EXPECT_EQ(after(start, {"a1a2", "a8a7"}), "4k2r/r7/8/8/8/8/R7/4K2R w Kk - 2 2");
  EXPECT_EQ(after(start, {"a1a8"}), "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 1");
  EXPECT_EQ(after(start, {"h1h8"}), "r3k2R/8/8/8/8/8/8/R3K3 b Qq - 0 1");
  // Chess960: only the castling rook's moves cost the right; the other rook is free.
  const char* two_rooks = "7k/8/8/8/8/8/8/RR2K3 w B - 0 1";
  EXPECT_EQ(after(two_rooks, {"a1a2"}), "7k/8/8/8/8/8/R7/1R2K3 b B - 1 1");
  EXPECT_EQ(after(two_rooks, {"b1b2"}), "7k/8/8/8/8/8/1R6/R3K3 b - - 1 1");
  // A rook that comes back to the corner does not bring the right back.
  EXPECT_EQ(after(start, {"h1h2", "h8h7", "h2h1", "h7h8"}), "r3k2r/8/8/8/8/8/8/R3K2R w Qq - 4 3");
  // Castling removes both rights of the side.
  EXPECT_EQ(after(start, {"e1a1"}), "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1");
}

TEST(BoardPlay, EnPassantAndPromotion) {
  // Stored only when a pawn can take: after d7d5 with a white pawn on e5.
  const char* fen = "rnbqkbnr/pppppppp/8/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2";
  EXPECT_EQ(after(fen, {"d7d5"}), "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
  EXPECT_EQ(after(fen, {"a7a5"}), "rnbqkbnr/1ppppppp/8/p3P3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3");
  EXPECT_EQ(after(fen, {"d7d5", "e5d6"}), "rnbqkbnr/ppp1pppp/3P4/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3");
  // The same position reached by moves and by FEN compares equal.
  Board by_moves = Board::startpos();
  for (const char* u : {"e2e4", "a7a6", "e4e5", "d7d5"}) by_moves.play(mv(u));
  EXPECT_TRUE(by_moves == read("rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"));
  EXPECT_FALSE(by_moves == read("rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3"));

  // The capture that opens the rank to the own king is refused.
  const Board pinned = read("8/8/8/K2pP2r/8/8/8/7k w - d6 0 1");
  EXPECT_EQ(pinned.ep_file(), 3);
  EXPECT_FALSE(pinned.is_legal(mv("e5d6")));
  EXPECT_TRUE(pinned.is_legal(mv("e5e6")));
  // Taking en passant the pawn that gives check.
  const Board check = read("8/8/8/3k4/3pP3/8/8/4K3 b - e3 0 1");
  EXPECT_TRUE(check.in_check());
  EXPECT_TRUE(check.is_legal(mv("d4e3")));

  const Board promo = read("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  for (const char* u : {"a7a8q", "a7a8r", "a7a8b", "a7a8n", "a7b8q", "a7b8n"})
    EXPECT_TRUE(promo.is_legal(mv(u))) << u;
  for (const char* u : {"a7a8", "a7b8", "a7a8k", "a7a8p", "e1e2q"}) EXPECT_FALSE(promo.is_legal(mv(u))) << u;
  EXPECT_EQ(after("1n2k3/P7/8/8/8/8/8/4K3 w - - 5 1", {"a7b8n"}), "1N2k3/8/8/8/8/8/8/4K3 b - - 0 1");
  MoveList moves;
  promo.legal_moves(moves);
  EXPECT_EQ(moves.size, 8 + 5);
  EXPECT_EQ(Board::uci(mv("a7b8n")), "a7b8n");
  EXPECT_EQ(Board::uci(mv("e1h1")), "e1h1");
}

TEST(BoardPlay, IllegalCandidates) {
  const Board b = Board::startpos();
  EXPECT_FALSE(b.is_legal(Move{}));
  EXPECT_FALSE(b.is_legal(mv("e3e4")));   // empty origin
  EXPECT_FALSE(b.is_legal(mv("e7e5")));   // opponent's piece
  EXPECT_FALSE(b.is_legal(mv("e2e5")));
  EXPECT_FALSE(b.is_legal(mv("e1e2")));   // own piece
  EXPECT_FALSE(b.is_legal(Move{12, 70, kNoKind}));
  // A move from an empty or invalid square changes nothing instead of corrupting the board.
  Board copy = b;
  copy.play(mv("e3e4"));
  copy.play(Move{kNoSquare, 12, kNoKind});
  EXPECT_TRUE(copy == b);
  // Pinned piece, and a king stepping into check.
  const Board p = read("4k3/8/8/8/4r3/8/4N3/4K3 w - - 0 1");
  EXPECT_FALSE(p.is_legal(mv("e2c3")));
  const Board k = read("4k3/8/8/8/8/8/3r4/4K3 w - - 0 1");
  EXPECT_TRUE(k.is_legal(mv("e1d2")));
  EXPECT_FALSE(k.is_legal(mv("e1e2")));
  // The king may not step back along the line of the checking slider.
  const Board ray = read("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
  EXPECT_FALSE(ray.is_legal(mv("e1f1")));
  EXPECT_TRUE(ray.is_legal(mv("e1e2")));
}

TEST(BoardPlay, NullMove) {
  Board b = read("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
  ASSERT_TRUE(b.play_null());
  EXPECT_EQ(b.fen(), "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 1 3");
  ASSERT_TRUE(b.play_null());
  EXPECT_EQ(b.fen(), "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 2 4");
  Board check = read("4k3/8/8/8/8/8/8/4K2r w - - 0 1");
  const Board before = check;
  EXPECT_FALSE(check.play_null());
  EXPECT_TRUE(check == before);
}

TEST(BoardPlay, CheckAndMateStatus) {
  struct Case {
    const char* fen;
    bool in_check;
    bool has_move;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, true},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true, false},  // mate
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, false},                                // stalemate
      {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", true, true},
      // Double check: only the king moves, here it cannot.
      {"4k3/8/8/8/8/3n4/3PP3/r3K3 w - - 0 1", true, false},
  };
  for (const Case& c : cases) {
    const Board b = read(c.fen);
    EXPECT_EQ(b.in_check(), c.in_check) << c.fen;
    EXPECT_EQ(b.has_legal_move(), c.has_move) << c.fen;
  }
}

TEST(BoardPlay, MoveGroupOrder) {
  // The d2 bishop is pinned by the a5 bishop; the c4 bishop is free.
  const Board b = read("4k3/8/8/b7/2B5/8/3B4/4K1N1 w - - 0 1");
  std::vector<std::pair<PieceKind, Square>> seen;
  b.for_each_move_group([&](PieceKind k, Square from, Bitboard) {
    seen.emplace_back(k, from);
    return false;
  });
  const std::vector<std::pair<PieceKind, Square>> expected = {
      {kKnight, make_square(6, 0)}, {kBishop, make_square(2, 3)},
      {kBishop, make_square(3, 1)}, {kKing, make_square(4, 0)}};
  EXPECT_EQ(seen, expected);
  int calls = 0;
  b.for_each_move_group([&](PieceKind, Square, Bitboard) { return ++calls == 2; });
  EXPECT_EQ(calls, 2);

  // In check only moves that resolve it; a pinned piece cannot help.
  const Board chk = read("4k3/8/8/b7/8/8/3B2N1/r3K3 w - - 0 1");
  std::vector<std::string> moves;
  MoveList list;
  chk.legal_moves(list);
  for (const Move m : list) moves.push_back(Board::uci(m));
  EXPECT_EQ(moves, (std::vector<std::string>{"e1e2", "e1f2"}));
  // A pawn reaching the last rank lists its destination once.
  const Board pawn = read("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  pawn.for_each_move_group([&](PieceKind k, Square, Bitboard dests) {
    if (k == kPawn) {
      EXPECT_EQ(dests, bit(make_square(1, 7)));
    }
    return false;
  });
}

TEST(BoardPlay, Chess960Numbers) {
  struct Case {
    uint32_t number;
    const char* fen;
  };
  const Case cases[] = {
      {0, "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1"},
      {1, "bqnbnrkr/pppppppp/8/8/8/8/PPPPPPPP/BQNBNRKR w HFhf - 0 1"},
      {518, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      {534, "rnbkqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKQBNR w HAha - 0 1"},
      {959, "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w CAca - 0 1"},
  };
  for (const Case& c : cases) {
    const std::optional<Board> b = Board::chess960(c.number);
    ASSERT_TRUE(b) << c.number;
    EXPECT_EQ(b->fen(), c.fen) << c.number;
  }
  EXPECT_TRUE(*Board::chess960(518) == Board::startpos());
  EXPECT_FALSE(Board::chess960(960));
  // Every number gives a distinct, readable position with both bishops on opposite colours.
  std::vector<std::string> seen;
  for (uint32_t n = 0; n < 960; ++n) {
    const Board b = *Board::chess960(n);
    const Bitboard bishops = b.pieces(kWhite, kBishop);
    EXPECT_EQ(__builtin_popcountll(bishops & 0x55ULL), 1) << n;
    const Square k = b.king_square(kWhite);
    EXPECT_LT(b.castle_file(kWhite, Wing::kA), file_of(k)) << n;
    EXPECT_GT(b.castle_file(kWhite, Wing::kH), file_of(k)) << n;
    EXPECT_NE(b.castle_file(kWhite, Wing::kH), kNoFile) << n;
    seen.push_back(b.fen());
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

TEST(BoardPlay, EmptyBoardIsHarmless) {
  const Board b;
  EXPECT_FALSE(b.in_check());
  EXPECT_FALSE(b.has_legal_move());
  EXPECT_EQ(b.king_square(kWhite), kNoSquare);
  EXPECT_FALSE(b.is_legal(mv("e2e4")));
  EXPECT_EQ(b.fen(), "8/8/8/8/8/8/8/8 w - - 0 1");
}

}  // namespace
}  // namespace tavrik::chess
