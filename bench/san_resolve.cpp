// SAN resolving speed: replays every game of a PGN file through san_to_move + Board::play
// and prints the number of move tokens resolved per second.
//
//   bench_san_resolve FILE.pgn [min_seconds]
//
// The movetext is cut into tokens up front by a small local tokenizer (main lines only:
// comments, variations, NAGs, move numbers and results are skipped), so the timed loop
// holds nothing but SAN resolution and move making. The games are replayed again and again
// until at least min_seconds (default 2) have passed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"
#include "notation/fen_lenient.h"
#include "notation/san_reader.h"

namespace {

struct BenchGame {
  tavrik::chess::Board start;
  std::vector<std::string> tokens;
};

bool is_move_number(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  if (i == 0) return false;
  while (i < t.size() && t[i] == '.') ++i;
  return i == t.size();
}

bool is_result(std::string_view t) {
  return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*";
}

// Drops a trailing annotation glyph and en-passant mark; leaves the SAN itself.
std::string_view strip_suffixes(std::string_view t) {
  while (!t.empty() && (t.back() == '!' || t.back() == '?')) t.remove_suffix(1);
  for (std::string_view ep : {"e.p.", "e.p", "ep"}) {
    if (t.size() > ep.size() && t.substr(t.size() - ep.size()) == ep) {
      t.remove_suffix(ep.size());
      break;
    }
  }
  return t;
}

// Splits the file into games: tag lines start a game, the rest is movetext.
std::vector<BenchGame> read_games(const std::string& text) {
  std::vector<BenchGame> games;
  BenchGame current{tavrik::chess::Board::startpos(), {}};
  bool in_movetext = false;
  int comment_depth = 0;  // inside { }
  int variation_depth = 0;
  std::istringstream in(text);
  std::string line;
  auto flush = [&] {
    if (!current.tokens.empty()) games.push_back(std::move(current));
    current = BenchGame{tavrik::chess::Board::startpos(), {}};
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (comment_depth == 0 && !line.empty() && line[0] == '[') {
      if (in_movetext) {
        flush();
        in_movetext = false;
        variation_depth = 0;
      }
      const std::string_view l(line);
      if (l.starts_with("[FEN \"")) {
        const size_t end = l.find('"', 6);
        if (auto fen = tavrik::parse_fen_lenient(l.substr(6, end - 6))) current.start = fen->board;
      }
      continue;
    }
    if (comment_depth == 0 && !line.empty() && line[0] == '%') continue;
    in_movetext = in_movetext || !line.empty();
    size_t i = 0;
    while (i < line.size()) {
      const char c = line[i];
      if (comment_depth > 0) {
        if (c == '}') comment_depth = 0;
        ++i;
        continue;
      }
      if (c == '{') { comment_depth = 1; ++i; continue; }
      if (c == ';') break;
      if (c == '(') { ++variation_depth; ++i; continue; }
      if (c == ')') { if (variation_depth > 0) --variation_depth; ++i; continue; }
      if (c == ' ' || c == '\t') { ++i; continue; }
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '{' &&
             line[j] != '(' && line[j] != ')' && line[j] != ';') {
        ++j;
      }
      std::string_view token(line.data() + i, j - i);
      i = j;
      if (variation_depth > 0 || token[0] == '$' || is_result(token)) continue;
      // "12.e4" and "12...e5": drop the number.
      const size_t dot = token.find_last_of('.');
      if (dot != std::string_view::npos && token[0] >= '0' && token[0] <= '9') {
        if (is_move_number(token)) continue;
        token.remove_prefix(dot + 1);
      }
      token = strip_suffixes(token);
      if (!token.empty()) current.tokens.emplace_back(token);
    }
  }
  flush();
  return games;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " FILE.pgn [min_seconds]\n";
    return 2;
  }
  const double min_seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "cannot open " << argv[1] << "\n";
    return 1;
  }
  std::stringstream buf;
  buf << file.rdbuf();
  const std::vector<BenchGame> games = read_games(buf.str());

  using Clock = std::chrono::steady_clock;
  uint64_t resolved = 0;
  uint64_t failed_games = 0;
  uint64_t passes = 0;
  const auto t0 = Clock::now();
  double elapsed = 0;
  do {
    failed_games = 0;
    for (const BenchGame& g : games) {
      tavrik::chess::Board board = g.start;
      for (const std::string& token : g.tokens) {
        const std::optional<tavrik::chess::Move> m = tavrik::san_to_move(board, token);
        if (!m) {
          ++failed_games;
          break;
        }
        board.play(*m);
        ++resolved;
      }
    }
    ++passes;
    elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  } while (elapsed < min_seconds);

  // The same games with the moves already resolved: what Board::play alone costs.
  std::vector<std::vector<tavrik::chess::Move>> resolved_moves;
  for (const BenchGame& g : games) {
    tavrik::chess::Board board = g.start;
    auto& list = resolved_moves.emplace_back();
    for (const std::string& token : g.tokens) {
      const auto m = tavrik::san_to_move(board, token);
      if (!m) break;
      board.play(*m);
      list.push_back(*m);
    }
  }
  uint64_t played = 0;
  uint64_t check = 0;
  const auto t1 = Clock::now();
  double play_elapsed = 0;
  do {
    for (size_t i = 0; i < games.size(); ++i) {
      tavrik::chess::Board board = games[i].start;
      for (const tavrik::chess::Move m : resolved_moves[i]) {
        board.play(m);
        ++played;
      }
      check += board.occupied();
    }
    play_elapsed = std::chrono::duration<double>(Clock::now() - t1).count();
  } while (play_elapsed < min_seconds / 4);

  std::printf("games %zu, passes %llu, tokens resolved %llu, games stopped at a bad token %llu\n",
              games.size(), static_cast<unsigned long long>(passes),
              static_cast<unsigned long long>(resolved),
              static_cast<unsigned long long>(failed_games));
  std::printf("%.0f SAN tokens resolved per second (%.1f ns per token, with Board::play)\n",
              resolved / elapsed, elapsed * 1e9 / static_cast<double>(resolved ? resolved : 1));
  std::printf("Board::play alone: %.1f ns per move (checksum %llu)\n",
              play_elapsed * 1e9 / static_cast<double>(played ? played : 1),
              static_cast<unsigned long long>(check & 0xFFFF));
  return 0;
}
