// Seeded generator of Lichess-style PGN games for the benchmarks.
//
//   bench_gen_corpus GAMES SEED > corpus.pgn
//
// Moves are legal and written in SAN. Each move is drawn with a skew towards a
// per-position favourite (ranked by a hash of the line so far), so openings share
// popular lines the way real collections do; headers mix rated and casual games, Elo
// ratings and time controls, and moves carry clock comments.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chess/board.h"

using namespace tavrik::chess;

namespace {

// Plays random but repeatable games and prints them one at a time. main takes every choice from
// one 64-bit state that this function advances in place, so the order of the draws is part of the
// output for a given seed. For each ply it ranks the legal moves with mix, has san spell the
// chosen one from the position before it, and only then plays it. Headers come last because the
// Result tag depends on how the game ended.
uint64_t splitmix(uint64_t& s) {
  uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Scrambles bits as splitmix does but keeps no state and uses up no draw, so the same line ranks
// its moves the same way in every game.
uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

const char kPieceLetter[] = {'P', 'N', 'B', 'R', 'Q', 'K'};

std::string square_name(Square s) { return {static_cast<char>('a' + file_of(s)), static_cast<char>('1' + rank_of(s))}; }

std::string san(const Board& b, Move m, const MoveList& legal) {
  const Piece pc = b.piece_at(m.from);
  std::string out;
  const Piece target = b.piece_at(m.to);
  // Castling is encoded as the king moving onto a piece of its own colour, so e1 to h1 gives O-O
  // and e1 to a1 gives O-O-O.
  if (pc.kind == kKing && !target.empty() && target.color == pc.color) {
    out = file_of(m.to) > file_of(m.from) ? "O-O" : "O-O-O";
  } else if (pc.kind == kPawn) {
    // Compares files instead of testing the target, because an en passant capture lands on an
    // empty square.
    const bool capture = file_of(m.from) != file_of(m.to);
    if (capture) {
      out += static_cast<char>('a' + file_of(m.from));
      out += 'x';
    }
    out += square_name(m.to);
    if (m.promo != kNoKind) {
      out += '=';
      out += kPieceLetter[m.promo];
    }
  } else {
    out += kPieceLetter[pc.kind];
    bool clash = false, same_file = false, same_rank = false;
    for (const Move& o : legal) {
      // Only legal moves count as rivals, so a pinned piece that cannot move there forces no
      // disambiguation.
      if (o.to != m.to || o.from == m.from || b.piece_at(o.from).kind != pc.kind) continue;
      clash = true;
      if (file_of(o.from) == file_of(m.from)) same_file = true;
      if (rank_of(o.from) == rank_of(m.from)) same_rank = true;
    }
    if (clash) {
      // File first, then rank, then both: knights on b1 and f1 give Nbd2, while rooks on a1 and a5
      // share a file and give R1a3.
      if (!same_file) out += static_cast<char>('a' + file_of(m.from));
      else if (!same_rank) out += static_cast<char>('1' + rank_of(m.from));
      else out += square_name(m.from);
    }
    if (!target.empty()) out += 'x';
    out += square_name(m.to);
  }
  Board after = b;
  after.play(m);
  // After the move the opponent is to turn, so this asks whether the opponent is in check and can
  // answer it.
  if (after.in_check()) out += after.has_legal_move() ? '+' : '#';
  return out;
}

std::string clock_text(int seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s GAMES SEED\n", argv[0]);
    return 2;
  }
  const uint64_t games = std::strtoull(argv[1], nullptr, 10);
  uint64_t rng = std::strtoull(argv[2], nullptr, 10);
  const char* kEvents[] = {"Rated Blitz game", "Rated Rapid game", "Rated Bullet game", "Rated Classical game",
                           "Casual Blitz game", "Rated Blitz tournament https://example.org/t/abc"};
  const char* kControls[] = {"60+0", "180+0", "180+2", "300+0", "300+3", "600+0", "600+5", "900+10", "1800+0", "-"};
  std::string text;
  text.reserve(1 << 16);
  for (uint64_t g = 0; g < games; ++g) {
    const char* event = kEvents[splitmix(rng) % 6];
    const char* tc = kControls[splitmix(rng) % 10];
    // atoi stops at the plus sign, so "180+2" starts both clocks at 180 seconds.
    const int base = tc[0] == '-' ? 600 : std::atoi(tc);
    auto elo = [&] {
      int e = 1500 + static_cast<int>(splitmix(rng) % 500) + static_cast<int>(splitmix(rng) % 500) -
              static_cast<int>(splitmix(rng) % 300);
      return e < 600 ? 600 : e;
    };
    const int white_elo = elo(), black_elo = elo();
    const int max_plies = 20 + static_cast<int>(splitmix(rng) % 100);

    Board b = Board::startpos();
    std::string moves;
    // Each game starts from the same value, so games with equal opening moves share one ranking
    // and tend to continue alike.
    uint64_t path = 0x1234;
    int ply = 0;
    const char* result = "1/2-1/2";
    int clocks[2] = {base, base};
    for (; ply < max_plies; ++ply) {
      MoveList legal;
      b.legal_moves(legal);
      if (legal.size == 0) {
        result = b.in_check() ? (b.side_to_move() == kWhite ? "0-1" : "1-0") : "1/2-1/2";
        break;
      }
      // Rank the moves by a hash of the line so far; take rank r with chance about 0.45^r.
      int pick = 0;
      uint64_t best = 0;
      // Each step deeper has 55 chances in 100, so rank 0 is kept about 45% of the time; rank
      // stays below legal.size.
      int rank = 0;
      while (rank + 1 < legal.size && splitmix(rng) % 100 < 55) ++rank;
      // Find the move of the chosen rank without sorting: repeat a max search.
      uint64_t bound = UINT64_MAX;
      // Each pass finds the largest hash strictly below the previous one: with hashes 90, 70 and
      // 40 and rank 1, the passes pick 90, then 70. If a pass finds nothing, pick keeps its last
      // move.
      for (int r = 0; r <= rank; ++r) {
        best = 0;
        for (int i = 0; i < legal.size; ++i) {
          const Move& m = legal.moves[i];
          const uint64_t h = mix(path ^ (uint64_t(m.from) << 8 | m.to | uint64_t(m.promo) << 16)) | 1;
          if (h < bound && h >= best) {
            best = h;
            pick = i;
          }
        }
        bound = best;
      }
      const Move m = legal.moves[pick];
      // After a comment Lichess repeats the move number before Black's move too.
      moves += std::to_string(ply / 2 + 1) + (b.side_to_move() == kWhite ? ". " : "... ");
      moves += san(b, m, legal);
      const int side = ply & 1;
      clocks[side] -= static_cast<int>(splitmix(rng) % 8);
      if (clocks[side] < 1) clocks[side] = 1;
      moves += " { [%clk " + clock_text(clocks[side]) + "] } ";
      // Packs the move as the ranking does; move order affects the hash, so transpositions get
      // different rankings.
      path = mix(path ^ (uint64_t(m.from) << 8 | m.to | uint64_t(m.promo) << 16));
      b.play(m);
    }
    // True only when the loop ran out without mate or stalemate, so a result decided on the board
    // is not overwritten.
    if (ply == max_plies) {
      const uint64_t r = splitmix(rng) % 3;
      result = r == 0 ? "1-0" : r == 1 ? "0-1" : "1/2-1/2";
    }
    text.clear();
    text += "[Event \"" + std::string(event) + "\"]\n";
    text += "[Site \"https://example.org/" + std::to_string(g) + "\"]\n";
    text += "[Date \"2024.01.01\"]\n[Round \"-\"]\n";
    text += "[White \"player" + std::to_string(splitmix(rng) % 100000) + "\"]\n";
    text += "[Black \"player" + std::to_string(splitmix(rng) % 100000) + "\"]\n";
    text += "[Result \"" + std::string(result) + "\"]\n";
    text += "[UTCDate \"2024.01.01\"]\n[UTCTime \"12:00:00\"]\n";
    text += "[WhiteElo \"" + std::to_string(white_elo) + "\"]\n";
    text += "[BlackElo \"" + std::to_string(black_elo) + "\"]\n";
    text += "[WhiteRatingDiff \"+5\"]\n[BlackRatingDiff \"-5\"]\n[ECO \"A00\"]\n";
    text += "[Opening \"Generated\"]\n";
    text += "[TimeControl \"" + std::string(tc) + "\"]\n[Termination \"Normal\"]\n\n";
    text += moves + result + "\n\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  return 0;
}
