// Move-generator node counts against published perft results, and agreement between the
// generator's entry points (enumeration, legality test, has_legal_move) at every node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/board.h"

namespace tavrik::chess {
namespace {

// A FEN that does not parse is recorded as a failure, and the caller gets an empty board instead
// of reading an empty optional.
Board read(const std::string& fen, CastlingMode mode = CastlingMode::kChess960) {
  const FenResult r = Board::from_fen(fen, mode);
  EXPECT_EQ(r.error, FenError::kNone) << fen;
  return r.board.value_or(Board());
}

// Plays every move except at the last ply, where the list size is the count.
uint64_t perft(const Board& b, int depth) {
  MoveList moves;
  b.legal_moves(moves);
  // The first depth must be 1 or more, since the recursion ends here or at an empty list. From the
  // start position, depth 2 adds up 20 lists of 20 moves, which gives 400.
  if (depth == 1) return static_cast<uint64_t>(moves.size);
  uint64_t n = 0;
  for (const Move m : moves) {
    // Each move is played on a fresh copy, so b stays the parent position for the next one.
    Board next = b;
    next.play(m);
    n += perft(next, depth - 1);
  }
  return n;
}

struct PerftCase {
  const char* name;
  const char* fen;
  std::vector<uint64_t> counts;  // depth 1, 2, ...
};

// The names are also keys: LegalityTestAgreesWithEnumeration picks its positions by them. The
// mirrored entry swaps the colours of the one before it, so its counts must be the same.
const PerftCase kCases[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     {20, 400, 8902, 197281, 4865609}},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
     {48, 2039, 97862, 4085603}},
    {"rook_endgame_ep_pins", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
     {14, 191, 2812, 43238, 674624}},
    {"promotions_castling", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
     {6, 264, 9467, 422333}},
    {"promotions_castling_mirrored",
     "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", {6, 264, 9467, 422333}},
    {"promotion_discovery", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
     {44, 1486, 62379, 2103487}},
    {"middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
     {46, 2079, 89890, 3894594}},
    // A position without the h3 pawn of the position above: the castling path is free.
    {"kiwipete_without_h3", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q2/PPPBBPPP/R3K2R w KQkq - 0 1",
     {49, 2125, 104208, 4394221}},
    // Chess960 positions in Shredder notation (counts checked against an independent engine).
    {"c960_hfhf", "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
     {21, 528, 12189, 326672}},
    {"c960_hehe", "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
     {21, 807, 18002, 667366}},
    {"c960_white_only", "b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9",
     {20, 479, 10471, 273318}},
    {"c960_black_only", "qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9",
     {22, 593, 13440, 382958}},
    {"c960_fbfb", "1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9",
     {29, 502, 14569, 287739}},
    {"c960_haha", "rbbqn1kr/pp2p1pp/6n1/2pp1p2/2P4P/P7/BP1PPPP1/R1BQNNKR w HAha - 0 9",
     {27, 916, 25798, 890435}},
};

TEST(BoardPerft, PublishedCounts) {
  for (const PerftCase& c : kCases) {
    const Board b = read(c.fen);
    for (size_t d = 0; d < c.counts.size(); ++d)
      EXPECT_EQ(perft(b, static_cast<int>(d + 1)), c.counts[d]) << c.name << " depth " << d + 1;
  }
}

// Every candidate (from, to, promotion) is legal exactly when the enumeration lists it.
void check_node(const Board& b, const std::string& where) {
  MoveList moves;
  b.legal_moves(moves);
  // Turns the move list into a direct lookup by from, to and promotion value, with kNoKind as the
  // highest index, and shows a move that is listed twice.
  bool listed[64][64][7] = {};
  for (const Move m : moves) {
    ASSERT_FALSE(listed[m.from][m.to][m.promo]) << where << " twice: " << Board::uci(m);
    listed[m.from][m.to][m.promo] = true;
  }
  for (int from = 0; from < 64; ++from)
    for (int to = 0; to < 64; ++to)
      for (int promo = 0; promo <= kNoKind; ++promo) {
        // Promotion to pawn or king, and promotion by other pieces, are tried too and must be
        // refused when not listed.
        const Move m{static_cast<Square>(from), static_cast<Square>(to), static_cast<PieceKind>(promo)};
        ASSERT_EQ(b.is_legal(m), listed[from][to][promo]) << where << " " << Board::uci(m);
      }
  EXPECT_EQ(b.has_legal_move(), moves.size > 0) << where;
}

void walk_checking(const Board& b, int depth, const std::string& where) {
  check_node(b, where);
  // A failed ASSERT in check_node returns only from check_node, so the walk has to look at the
  // flag itself to stop.
  if (depth == 0 || ::testing::Test::HasFatalFailure()) return;
  MoveList moves;
  b.legal_moves(moves);
  for (const Move m : moves) {
    Board next = b;
    next.play(m);
    walk_checking(next, depth - 1, where + " " + Board::uci(m));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(BoardPerft, LegalityTestAgreesWithEnumeration) {
  // The depths have to stay small: each node costs 64 * 64 * 7 = 28672 legality tests, and
  // kiwipete at depth 2 visits 1 + 48 + 2039 = 2088 nodes.
  const std::pair<const char*, int> walks[] = {{"kiwipete", 2},           {"rook_endgame_ep_pins", 2},
                                               {"promotions_castling", 1}, {"promotion_discovery", 1},
                                               {"c960_fbfb", 1}};
  for (const auto& [name, depth] : walks) {
    for (const PerftCase& c : kCases) {
      // One side is made a std::string so that the text is compared and not the pointers.
      if (std::string(c.name) == name) walk_checking(read(c.fen), depth, c.name);
    }
  }
}

}  // namespace
}  // namespace tavrik::chess
