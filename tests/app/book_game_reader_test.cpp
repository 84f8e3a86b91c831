#include "book/book_game_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/book_corpus.h"
#include "pgn/game_assembler.h"

namespace tavrik {
namespace {

struct Seen {
  bool accepted;
  std::string movetext;
  friend bool operator==(const Seen&, const Seen&) = default;
};

// The book's reader splits games as the PGN layer does and judges them by the same tags.
TEST(BookGameReader, SplitsAndJudgesGamesAsThePgnAssemblerDoes) {
  std::string text = book_test::make_corpus(2000, 21);
  // Awkward boundaries: tags-only games, merged tag sections, a game without a result
  // followed by a blank line and more moves, an unclosed comment before a tag line.
  text += "[Event \"Rated\"]\n\n[WhiteElo \"2000\"]\n[BlackElo \"2000\"]\n[TimeControl \"600\"]\n\n1. e4\n\ne5 *\n\n";
  text += "[Event \"Rated\"]\n[WhiteElo \"2000\"]\n[BlackElo \"2000\"]\n[TimeControl \"600\"]\n\n1. d4 { open\n\n";
  text += "[Event \"Rated\"]\n[WhiteElo \"2000\"]\n[BlackElo \"2000\"]\n[TimeControl \"600\"]\n";
  for (uint32_t min_elo : {0u, 1800u, 2100u}) {
    std::vector<Seen> want, got;
    PgnGameAssembler assembler;
    assemble_pgn_games(text, assembler, [&](const PgnGameText& g) {
      const bool ok = passes_game_filter(g.tags, min_elo, 180);
      want.push_back({ok, ok ? g.movetext : ""});
      return true;
    });
    BookGameReader reader(min_elo, 180);
    reader.read_chunk(text, [&](const BookGame& g) {
      got.push_back({g.accepted, g.movetext});
      return true;
    });
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "game " << i;
  }
}

}  // namespace
}  // namespace tavrik
