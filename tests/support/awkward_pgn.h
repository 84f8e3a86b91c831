// PGN text whose game starts depend on earlier lines, and the game starts of a text split
// whole: for tests of anything that cuts PGN into pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "pgn/game_splitter.h"

namespace tavrik::test {

// Awkward PGN whose game starts depend on earlier lines: comments over several lines with
// lines that look like tags, escapes, games without tags or results, every line break.
inline std::string awkward_pgn(uint64_t seed, size_t games) {
  // Most games pass the book's filter, so their movetext is kept and compared.
#define TAVRIK_RATED "[WhiteElo \"2000\"]\n[BlackElo \"2000\"]\n[TimeControl \"600\"]\n"
  const char* const fragments[] = {
      "[Event \"Rated a\"]\n[Site \"b\"]\n" TAVRIK_RATED "\n1. e4 { [%clk 0:01:00] } e5 1-0\n\n",
      "[Event \"Rated c\"]\n" TAVRIK_RATED "\n1. d4 { a comment\n[%clk 0:00:59] }\n[Event \"in\" comment\n} d5 *\n\n",
      "[Event \"Rated d\"]\n" TAVRIK_RATED "1. c4 { open\n\n[Event \"Rated: closes it\"]\n" TAVRIK_RATED "1. Nf3 *\n\n",
      "1. e4 e5 2. Nf3 1/2-1/2\n\n",
      "[White \"x\"]\r\n[Black \"y\"]\r\n\r\n1. g3 g6\r\n\r\n2. Bg2 0-1\r\n\r\n",
      "[Event \"Rated\"]\r\r[WhiteElo \"2000\"]\r[BlackElo \"2000\"]\r[TimeControl \"60\"]\r1. b3 *\r\r",
      "%escape\n[Event \"Rated e\"]\n" TAVRIK_RATED "%more\n1. a3 ; rest { of line\n[Event \"f\"]\n1. h3 *\n",
      "[Event \"Rated g\"]\n\n[Round \"merged\"]\n" TAVRIK_RATED "\n1. f4 {\n\n} *\n\n",
      "   \n\t\n[Event \"Rated h\"]\n" TAVRIK_RATED "1. e3 (1. d3 { [Event \"x\"] }) 1-0\n",
      // A byte-order mark only counts on an input's first line: here its line is movetext
      // and the tags after it begin another game.
      "\xEF\xBB\xBF[Event \"Rated bom\"]\n" TAVRIK_RATED "\n1. Nc3 *\n\n",
  };
#undef TAVRIK_RATED

  uint64_t x = seed;
  std::string text;
  for (size_t i = 0; i < games; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    text += fragments[(x >> 33) % std::size(fragments)];
  }
  return text;
}

inline std::vector<size_t> game_starts(std::string_view text) {
  std::vector<size_t> starts;
  PgnGameSplitter splitter;
  const char* line = text.data();
  splitter.split(text, [&](std::string_view, const char* next, const PgnLineStep& step) {
    if (step.starts_game) starts.push_back(static_cast<size_t>(line - text.data()));
    line = next;
    return true;
  });
  return starts;
}

}  // namespace tavrik::test
