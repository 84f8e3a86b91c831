// Per-ply cost of the game model: building games, walking main lines, Polyglot keys.
//
//   bench_game_builder [GAMES] [SEED]
//
// Random legal games (up to 160 plies, a variation every ~12 plies) are made in memory
// first; then each stage runs over all of them and prints plies per second.
#include "game/game_builder.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "chess/board.h"
#include "game/main_line.h"
#include "polyglot/polyglot.h"

using namespace tavrik;

namespace {

// One event of a game: a move, or a variation boundary (from == kNoSquare, to 0 open / 1 close).
using Event = chess::Move;

std::vector<Event> random_game(std::mt19937& rng) {
  std::vector<Event> events;
  chess::Board board = chess::Board::startpos();
  chess::MoveList list;
  const int plies = 20 + static_cast<int>(rng() % 140);
  for (int i = 0; i < plies; ++i) {
    board.legal_moves(list);
    if (list.size == 0) break;
    const chess::Move m = list.moves[rng() % list.size];
    events.push_back(m);
    board.play(m);
    if (rng() % 12 == 0) {
      // A one-move variation: another move from the position before m.
      events.push_back({chess::kNoSquare, 0, chess::kNoKind});
      events.push_back(list.moves[rng() % list.size]);
      events.push_back({chess::kNoSquare, 1, chess::kNoKind});
    }
  }
  return events;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 20000;
  std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1);
  std::vector<std::vector<Event>> corpus;
  corpus.reserve(static_cast<size_t>(games));
  for (int g = 0; g < games; ++g) corpus.push_back(random_game(rng));

  const chess::Board start = chess::Board::startpos();
  std::vector<std::vector<MoveCode>> lists;
  lists.reserve(corpus.size());
  uint64_t plies = 0, main_plies = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (const auto& events : corpus) {
    GameBuilder b(start);
    for (const Event& e : events) {
      if (e.from == chess::kNoSquare) {
        if (e.to == 0) {
          b.begin_variation();
        } else {
          b.end_variation();
        }
      } else if (!b.play_move(e).is_ok()) {
        std::fprintf(stderr, "unexpected illegal move\n");
        return 1;
      }
    }
    BuiltGame built = std::move(b).finish();
    plies += built.total_moves;
    main_plies += built.main_line_plies;
    lists.push_back(std::move(built.moves));
  }
  double s = seconds_since(t0);
  std::printf("GameBuilder: %llu moves in %.3f s, %.1f M moves/s\n",
              static_cast<unsigned long long>(plies), s, plies / s / 1e6);

  uint64_t walked = 0, key_mix = 0;
  t0 = std::chrono::steady_clock::now();
  for (const auto& codes : lists) {
    chess::Board board = start;
    MainLine line(codes, board);
    while (line.next()) ++walked;
  }
  s = seconds_since(t0);
  std::printf("MainLine:    %llu plies in %.3f s, %.1f M plies/s\n",
              static_cast<unsigned long long>(walked), s, walked / s / 1e6);

  t0 = std::chrono::steady_clock::now();
  for (const auto& codes : lists) {
    chess::Board board = start;
    MainLine line(codes, board);
    key_mix ^= polyglot_key(board);
    while (line.next()) key_mix ^= polyglot_key(board);
  }
  s = seconds_since(t0);
  std::printf("MainLine + polyglot_key: %.3f s, %.1f M plies/s (mix %016llx)\n", s,
              walked / s / 1e6, static_cast<unsigned long long>(key_mix));
  return main_plies == walked ? 0 : 1;
}
