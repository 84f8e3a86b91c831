// The evaluation dump reader on a synthetic dump.
//
//   bench_evals_dump gen LINES SEED DUMP KEYS   writes LINES dump lines and, in KEYS, the
//                                               keys of about 1% of them (one per line)
//   bench_evals_dump scan DUMP KEYS THREADS     loads DUMP for those keys and prints
//                                               lines, seconds and lines per second
//
// Lines look like the cloud-evaluation dump: a FEN without move counters and one or two
// evaluations of one to three variations of a dozen moves. Positions come from a pool of
// random games, so the generator stays quick; every 100th pool position is wanted.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "book_input/book_input.h"
#include "book_input/eval_dump.h"
#include "chess/board.h"
#include "polyglot/polyglot.h"

using namespace tavrik;

namespace {

uint64_t splitmix(uint64_t& s) {
  uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

struct PoolEntry {
  std::string fen4;
  std::vector<std::string> lines;  // three variations
  uint64_t key;
};

std::string fen4_of(const chess::Board& b) {
  std::string f = b.fen();
  // Drop the halfmove clock and the fullmove number.
  for (int i = 0; i < 2; ++i) f.resize(f.rfind(' '));
  return f;
}

// A random playout of up to `plies` moves as coordinate text.
std::string playout(chess::Board b, int plies, uint64_t& rng) {
  std::string out;
  chess::MoveList list;
  for (int i = 0; i < plies; ++i) {
    b.legal_moves(list);
    if (list.size == 0) break;
    const chess::Move m = list.moves[splitmix(rng) % static_cast<uint64_t>(list.size)];
    if (!out.empty()) out += ' ';
    std::string uci = chess::Board::uci(m);
    out += uci;
    b.play(m);
  }
  return out;
}

std::vector<PoolEntry> make_pool(size_t n, uint64_t seed) {
  std::vector<PoolEntry> pool;
  uint64_t rng = seed;
  chess::MoveList list;
  while (pool.size() < n) {
    chess::Board b = chess::Board::startpos();
    const int plies = 4 + static_cast<int>(splitmix(rng) % 40);
    bool ok = true;
    for (int i = 0; i < plies; ++i) {
      b.legal_moves(list);
      if (list.size == 0) {
        ok = false;
        break;
      }
      b.play(list.moves[splitmix(rng) % static_cast<uint64_t>(list.size)]);
    }
    b.legal_moves(list);
    if (!ok || list.size == 0) continue;
    PoolEntry e;
    e.fen4 = fen4_of(b);
    e.key = polyglot_key(b);
    for (int v = 0; v < 3; ++v) e.lines.push_back(playout(b, 12, rng));
    pool.push_back(std::move(e));
  }
  return pool;
}

int gen(uint64_t lines, uint64_t seed, const char* dump_path, const char* keys_path) {
  const size_t pool_size = 200000;
  const std::vector<PoolEntry> pool = make_pool(pool_size, seed);
  std::FILE* dump = std::fopen(dump_path, "wb");
  std::FILE* keys = std::fopen(keys_path, "wb");
  if (!dump || !keys) {
    std::perror("open");
    return 1;
  }
  for (size_t i = 0; i < pool.size(); i += 100) std::fprintf(keys, "%llu\n", static_cast<unsigned long long>(pool[i].key));
  uint64_t rng = seed ^ 0x5555;
  std::string line;
  for (uint64_t i = 0; i < lines; ++i) {
    const PoolEntry& p = pool[i % pool.size()];
    line = "{\"fen\":\"" + p.fen4 + "\",\"evals\":[";
    const int evals = 1 + static_cast<int>(splitmix(rng) % 2);
    for (int e = 0; e < evals; ++e) {
      if (e) line += ',';
      line += "{\"pvs\":[";
      const int pvs = 1 + static_cast<int>(splitmix(rng) % 3);
      for (int v = 0; v < pvs; ++v) {
        if (v) line += ',';
        const uint64_t r = splitmix(rng);
        if (r % 50 == 0) {
          line += "{\"mate\":" + std::to_string(static_cast<int>(r % 21) - 10);
        } else {
          line += "{\"cp\":" + std::to_string(static_cast<int>(r % 801) - 400);
        }
        line += ",\"line\":\"" + p.lines[static_cast<size_t>(v)] + "\"}";
      }
      line += "],\"knodes\":" + std::to_string(splitmix(rng) % 500000) +
              ",\"depth\":" + std::to_string(20 + splitmix(rng) % 40) + "}";
    }
    line += "]}\n";
    std::fwrite(line.data(), 1, line.size(), dump);
  }
  std::fclose(keys);
  return std::fclose(dump) == 0 ? 0 : 1;
}

int scan(const char* dump_path, const char* keys_path, size_t threads) {
  WantedKeys wanted;
  std::ifstream keys(keys_path);
  for (unsigned long long k; keys >> k;) wanted.insert(k);
  const auto t0 = std::chrono::steady_clock::now();
  auto opened = open_book_input(dump_path, threads);
  if (!opened) {
    std::fprintf(stderr, "cannot open %s: %s\n", dump_path, opened.status().message().c_str());
    return 1;
  }
  std::atomic<uint64_t> counter{0};
  auto r = load_eval_map(**opened, wanted, threads, counter);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!r) {
    std::fprintf(stderr, "cannot read %s: %s\n", dump_path, r.status().message().c_str());
    return 1;
  }
  const EvalLoad& load = *r;
  std::printf("lines %llu  matched %llu  fail %llu  records %zu  %.3f s  %.0f lines/s\n",
              static_cast<unsigned long long>(load.dump_lines),
              static_cast<unsigned long long>(load.matched_lines),
              static_cast<unsigned long long>(load.parse_fail), load.map.size(), s,
              static_cast<double>(load.dump_lines) / s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "gen" && argc == 6) {
    return gen(std::strtoull(argv[2], nullptr, 10), std::strtoull(argv[3], nullptr, 10), argv[4], argv[5]);
  }
  if (mode == "scan" && argc == 5) return scan(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10));
  std::fprintf(stderr,
               "usage: bench_evals_dump gen LINES SEED DUMP KEYS\n"
               "       bench_evals_dump scan DUMP KEYS THREADS\n");
  return 2;
}
