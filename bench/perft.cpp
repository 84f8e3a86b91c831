// Perft speed of the move generator: bench_perft "<fen>" <depth> [--960]
// Counts leaf nodes with bulk counting at the last ply (the moves of each piece are
// counted from its destination set without being played), as stockfish's "go perft" does.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chess/attacks.h"
#include "chess/board.h"

using namespace tavrik::chess;

namespace {

uint64_t leaf_count(const Board& b) {
  uint64_t n = 0;
  b.for_each_move_group([&](PieceKind kind, Square, Bitboard dests) {
    const int all = attacks::popcount(dests);
    if (kind == kPawn) {
      const int last = attacks::popcount(dests & 0xFF000000000000FFULL);
      n += static_cast<uint64_t>(all + 3 * last);
    } else {
      n += static_cast<uint64_t>(all);
    }
    return false;
  });
  return n;
}

// Depth is at most a few dozen, so recursion is bounded by the command line.
uint64_t perft(const Board& b, int depth) {
  if (depth <= 1) return depth == 1 ? leaf_count(b) : 1;
  MoveList moves;
  b.legal_moves(moves);
  uint64_t n = 0;
  for (const Move m : moves) {
    Board next = b;
    next.play(m);
    n += perft(next, depth - 1);
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s \"<fen>\" <depth> [--960]\n", argv[0]);
    return 2;
  }
  const bool c960 = argc > 3 && std::strcmp(argv[3], "--960") == 0;
  const FenResult r = Board::from_fen(argv[1], c960 ? CastlingMode::kChess960 : CastlingMode::kStandard);
  if (!r.board) {
    std::fprintf(stderr, "bad fen: %s\n", fen_error_text(r.error));
    return 1;
  }
  const int depth = std::atoi(argv[2]);
  if (depth < 0 || depth > 20) {
    std::fprintf(stderr, "depth must be 0..20\n");
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  const uint64_t nodes = perft(*r.board, depth);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("nodes %llu seconds %.3f nodes/s %.0f\n", static_cast<unsigned long long>(nodes), secs,
              secs > 0 ? static_cast<double>(nodes) / secs : 0.0);
  return 0;
}
