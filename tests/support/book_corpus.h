// A seeded PGN corpus for the book tests: popular opening lines (so that positions recur
// and transpose), mixed headers (some games fail the filter), and the awkward forms PGN
// files hold: variations, comments, NAGs and glyphs, move numbers glued to moves, CRLF
// line ends, escape lines, unreadable tokens, set-up positions, games without tags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrik::book_test {

// Splits each line at its spaces into move tokens in ply order, so index i is ply i and even
// indexes are White's moves. make_corpus picks a line by its index and cuts it by its length, so
// adding, removing or reordering lines changes the games that a given seed produces.
inline std::vector<std::vector<std::string>> opening_lines() {
  const char* lines[] = {
      "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7",
      "e4 e5 Nf3 Nc6 Bc4 Bc5 c3 Nf6 d4 exd4 cxd4 Bb4+ Bd2 Bxd2+ Nbxd2 d5 exd5 Nxd5 Qb3 Nce7",
      "e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Be3 e5 Nb3 Be6 f3 Be7 Qd2 O-O O-O-O Nbd7",
      "e4 c5 Nc3 Nc6 g3 g6 Bg2 Bg7 d3 d6 f4 e6 Nf3 Nge7 O-O O-O",
      "d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3 O-O Nf3 h6 Bh4 b6 cxd5 Nxd5 Bxe7 Qxe7 Nxd5 exd5",
      "d4 Nf6 c4 g6 Nc3 Bg7 e4 d6 Nf3 O-O Be2 e5 O-O Nc6 d5 Ne7 Ne1 Nd7 Nd3 f5",
      "d4 d5 c4 dxc4 Nf3 Nf6 e3 e6 Bxc4 c5 O-O a6",
      "c4 e5 Nc3 Nf6 g3 d5 cxd5 Nxd5 Bg2 Nb6 Nf3 Nc6 O-O Be7",
      "Nf3 d5 g3 Nf6 Bg2 e6 O-O Be7 d3 O-O",
      "d4 d5 Nf3 Nf6 c4 e6 Nc3 Be7",
      "Nf3 d5 d4 Nf6 c4 e6 Nc3 Be7",
      "e4 e6 d4 d5 Nc3 Bb4 e5 c5 a3 Bxc3+ bxc3 Ne7 Qg4 O-O",
      "e4 c6 d4 d5 e5 Bf5 Nf3 e6 Be2 c5 Be3 Nd7",
      "e4 d5 exd5 Qxd5 Nc3 Qa5 d4 Nf6 Nf3 c6",
      "e4 e5 f4 exf4 Nf3 g5 h4 g4 Ne5 Nf6",
      "d4 e5 dxe5 Nc6 Nf3 Qe7 Qd5 f6 exf6 Nxf6 Qb3 d5",
      "e4 e5 Nf3 Nc6 d4 exd4 Nxd4 Nf6 Nxc6 bxc6 e5 Qe7 Qe2 Nd5 c4 Ba6",
      "b3 e5 Bb2 Nc6 e3 d5 Bb5 Bd6 f4 Qh4+ g3 Qe7",
      "e4 e5 Nf3 Nc6 Bb5 Nf6 O-O Nxe4 d4 Nd6 Bxc6 dxc6 dxe5 Nf5 Qxd8+ Kxd8",
      "d4 d5 c4 c6 Nf3 Nf6 Nc3 dxc4 a4 Bf5 e3 e6 Bxc4 Bb4 O-O O-O",
      "e4 c5 Nf3 Nc6 d4 cxd4 Nxd4 e5 Nb5 d6 c4 Be7",
      "e4 e5 Nf3 Nc6 Bb5 a6 Bxc6 dxc6 O-O f6 d4 exd4 Nxd4 c5 Nb3 Qxd1 Rxd1 Bg4 f3 Be6",
      "e4 e5 Nf3 d6 d4 exd4 Nxd4 Nf6 Nc3 Be7 Bf4 O-O Qd2 a6 O-O-O b5",
      "g4 d5 Bg2 Bxg4 c4 c6 cxd5 cxd5 Qb3 Nc6",
      "e4 e5 Qh5 Nc6 Bc4 g6 Qf3 Nf6 Ne2 Bg7",
      "e4 e5 Bc4 Nf6 d3 c6 Nf3 d5 Bb3 Bd6 Nc3 dxe4 Ng5 O-O",
      "d4 f5 g3 Nf6 Bg2 g6 Nf3 Bg7 O-O O-O c4 d6 Nc3 Qe8 d5 a5",
      "e4 g6 d4 Bg7 Nc3 d6 f4 Nf6 Nf3 O-O Bd3 Na6 O-O c5 d5 Rb8",
      "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 b5 Bb3 Na5 O-O d6 d4 exd4",
      "f4 e5 fxe5 d6 exd6 Bxd6 Nf3 g5 g3 g4 Nh4 Ne7",
      "e4 b6 d4 Bb7 Bd3 e6 Nf3 c5 c3 Nf6 Qe2 Be7",
      "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O b5 Bb3 Bc5 a4 Rb8 c3 d6 d4 Bb6 axb5 axb5",
      "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 d3 b5 Bb3 d6 c3 O-O",
      "e4 c5 c3 d5 exd5 Qxd5 d4 Nf6 Nf3 Bg4 Be2 e6 h3 Bh5 O-O Nc6 Be3 cxd4",
      "e4 e5 Nf3 Nf6 Nxe5 d6 Nf3 Nxe4 d4 d5 Bd3 Nc6 O-O Be7 c4 Nb4",
      "e4 e5 d4 exd4 c3 dxc3 Bc4 cxb2 Bxb2 d5 Bxd5 Nf6 Bxf7+ Kxf7 Qxd8 Bb4+ Qd2 Bxd2+ Nxd2 c5",
      // Promotion, castling both sides and an en-passant capture written with its mark.
      "e4 d5 e5 f5 exf6e.p. Nc6 fxg7 Bf5 gxh8=Q Qd7 Qxg8 O-O-O d4 e5",
  };
  std::vector<std::vector<std::string>> out;
  for (const char* l : lines) {
    std::vector<std::string> moves;
    std::string cur;
    // The loop has no end condition because the terminating zero must pass through the body as a
    // separator too: it flushes the last move before the break.
    for (const char* p = l;; ++p) {
      if (*p == ' ' || *p == '\0') {
        if (!cur.empty()) moves.push_back(cur);
        cur.clear();
        if (*p == '\0') break;
      } else {
        cur += *p;
      }
    }
    out.push_back(moves);
  }
  return out;
}

// A splitmix64 generator. Its whole state is one 64-bit number and its arithmetic is fixed, so a
// seed gives the same sequence on every platform, which the standard distributions do not promise.
struct CorpusRng {
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; n must not be 0.
  uint64_t below(uint64_t n) { return next() % n; }
};

// The same count and seed give the same bytes. All choices come from one random sequence, so an
// added, removed or moved draw changes everything generated after it.
inline std::string make_corpus(size_t games, uint64_t seed) {
  const auto lines = opening_lines();
  CorpusRng rng{seed};
  std::string out = "\xEF\xBB\xBF";  // a byte-order mark on the very first line
  for (size_t g = 0; g < games; ++g) {
    // Chosen per game, so one corpus mixes both kinds of line end.
    const bool crlf = rng.below(10) == 0;
    const std::string nl = crlf ? "\r\n" : "\n";
    // One draw sorts the games: 0-1 have no tags, 2-4 get a FEN tag, 5-7 an unreadable token, and
    // the rest neither.
    const uint64_t kind = rng.below(100);
    if (kind < 2) {
      // Movetext only: visited, fails the filter.
      out += "1. e4 e5 2. Nf3 *" + nl + nl;
      continue;
    }
    const char* event = rng.below(5) == 0 ? "Casual Blitz game" : "Rated Blitz game";
    const int white = 1700 + static_cast<int>(rng.below(600));
    const int black = 1700 + static_cast<int>(rng.below(600));
    const char* tc = rng.below(6) == 0 ? "60+0" : (rng.below(2) ? "180+2" : "600");
    out += "[Event \"" + std::string(event) + "\"]" + nl;
    out += "[Site \"https://example.org/" + std::to_string(g) + "\"]" + nl;
    if (rng.below(40) == 0) out += "% an escape line" + nl;
    out += "[WhiteElo \"" + std::to_string(white) + "\"]" + nl;
    out += "[BlackElo \"" + std::to_string(black) + "\"]" + nl;
    out += "[TimeControl \"" + std::string(tc) + "\"]" + nl;
    // The position given is the ordinary starting one, so the moves of the line still fit it.
    if (kind < 5) out += "[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]" + nl;
    out += "[Result \"*\"]" + nl + nl;

    const auto& line = lines[rng.below(lines.size())];
    // At least one ply and at most the whole line. Short cuts of lines with a common start make
    // the same positions recur across games.
    const size_t plies = 1 + rng.below(line.size());
    std::string mt;
    for (size_t i = 0; i < plies; ++i) {
      const bool white_move = i % 2 == 0;
      // One draw per ply: 0 to 7 pick an awkward form, the other 32 values leave the move plain.
      // Style 0 acts only on White's moves and style 1 only on Black's.
      const uint64_t style = rng.below(40);
      // Two plies share a number: i = 6 gives "4. ", or "4." glued to the move in style 0.
      if (white_move) mt += std::to_string(i / 2 + 1) + (style == 0 ? "." : ". ");
      else if (style == 1) mt += std::to_string(i / 2 + 1) + "... ";
      mt += line[i];
      if (style == 2) mt += "!?";
      if (style == 3) mt += " $1";
      if (style == 4) mt += " { a comment (with e4 inside) }";
      // This comment form runs to the end of its line, so the break is needed here; without it the
      // following moves would be swallowed.
      if (style == 5) mt += " ; rest of line" + nl;
      // The moves inside are fixed text and need not be legal here. The first ")" closes only the
      // inner variation, so a reader has to count depth.
      if (style == 6 && i > 0) mt += " (" + std::to_string(i / 2 + 1) + "... a6 b4 { deep } (c3)) ";
      if (style == 7) mt += " !";
      // Breaks the line after plies 6, 12, 18 and so on, so longer games spread over several
      // lines.
      mt += (i % 6 == 5) ? nl : " ";
    }
    if (kind >= 5 && kind < 8) mt += "Zz9 " + line[0] + " ";  // unreadable: counting stops here
    mt += "*";
    out += mt + nl + nl;
  }
  return out;
}

}  // namespace tavrik::book_test
