// Where games begin and end, line by line: "S" a game starts at the line, "E" the game
// before it is complete, "-" neither.
#include "pgn/game_splitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/awkward_pgn.h"

namespace tavrik {
namespace {

std::string marks(PgnGameSplitter& splitter, const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& text : lines) {
    std::string_view line = text;
    const PgnLineStep step = splitter.line(line);
    out += step.ends_game ? (step.starts_game ? "ES" : "E") : (step.starts_game ? "S" : "-");
    out += ' ';
  }
  return out + (splitter.has_content() ? "+" : ".");
}

struct SplitterCase {
  const char* name;
  std::vector<std::string> lines;
  const char* want;  // one mark per line, then "+" when a game is still open at the end
};

TEST(PgnGameSplitter, MarksGameStartsAndEnds) {
  const SplitterCase cases[] = {
      {"plain games", {"[Event \"a\"]", "[Site \"b\"]", "", "1. e4 1-0", "", "[Event \"c\"]", "", "d4 *"},
       "S - - - E S - - +"},
      {"tag line after movetext", {"[A \"1\"]", "e4 *", "[A \"2\"]", "d4 *"}, "S - ES - +"},
      {"tag sections merge", {"[A \"1\"]", "", "[B \"2\"]", "e4 *", ""}, "S - - - E ."},
      {"movetext without tags", {"e4 1-0", "", "", "d4"}, "S E - S +"},
      {"blank inside unfinished movetext", {"e4", "", "e5 1-0", ""}, "S - - E ."},
      {"escape lines", {"%x", "[A \"1\"]", "%y", "e4 *", "%z", ""}, "- S - - - E ."},
      {"blanks after a game start nothing", {"e4 1-0", "  ", "\t", "[A \"1\"]"}, "S E - S +"},
      {"strict tag ends an open comment", {"[A \"1\"]", "e4 { open", "", "[B \"2\"]", "d4 *"}, "S - - ES - +"},
      {"loose tag stays in the comment", {"[A \"1\"]", "e4 { open", "[B \"2", "} *", ""}, "S - - - E ."},
  };
  for (const auto& c : cases) {
    PgnGameSplitter splitter;
    EXPECT_EQ(marks(splitter, c.lines), c.want) << c.name;
  }
}

TEST(PgnGameSplitter, ByteOrderMarkOnlyOnTheFirstLineOfAnInput) {
  const std::string bom = "\xEF\xBB\xBF";
  PgnGameSplitter splitter;
  const std::string text = bom + "[Event \"a\"]";
  std::string_view first = text;
  EXPECT_EQ(splitter.line(first).kind, LineKind::kTag);
  EXPECT_EQ(first, "[Event \"a\"]");
  const std::string again = bom + "[Event \"b\"]";
  std::string_view second = again;
  EXPECT_EQ(splitter.line(second).kind, LineKind::kMovetext);
  EXPECT_EQ(second, again);
  // Bytes from the middle of an input keep theirs; reset starts a new input.
  PgnGameSplitter middle(false);
  std::string_view kept = again;
  EXPECT_EQ(middle.line(kept).kind, LineKind::kMovetext);
  middle.reset();
  kept = again;
  EXPECT_EQ(middle.line(kept).kind, LineKind::kTag);
  EXPECT_EQ(kept, "[Event \"b\"]");
}

// A line handed over in pieces splits exactly as the same line whole.
TEST(PgnGameSplitter, LongLinesInPiecesSplitAsWholeLines) {
  const std::vector<std::string> lines = {"\xEF\xBB\xBF[A \"1\"]", "e4 { a", "", "b } 1-0", "", "[B \"2\"]", "d4", ""};
  PgnGameSplitter whole, pieces;
  for (const std::string& text : lines) {
    std::string_view line = text;
    const PgnLineStep a = whole.line(line);
    const std::string_view all = text;
    pieces.begin_long_line(all.substr(0, all.size() / 2));
    pieces.feed_long_line(all.substr(all.size() / 2));
    const PgnLineStep b = pieces.end_long_line();
    EXPECT_EQ(static_cast<int>(a.kind), static_cast<int>(b.kind)) << text;
    EXPECT_EQ(a.starts_game, b.starts_game) << text;
    EXPECT_EQ(a.ends_game, b.ends_game) << text;
  }
}

// Searched from any offset, a sure game start is a game start of the whole text, at or
// after the offset, whatever lies between.
TEST(PgnGameSplitter, SureGameStartsAreGameStartsOfTheWholeText) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    const std::string text = test::awkward_pgn(seed, 60);
    const std::vector<size_t> starts = test::game_starts(text);
    size_t found = 0;
    for (size_t from = 0; from <= text.size(); ++from) {
      const size_t g = find_sure_game_start(text, from);
      if (g == std::string_view::npos) continue;
      ++found;
      ASSERT_GE(g, from) << "seed " << seed;
      ASSERT_TRUE(std::binary_search(starts.begin(), starts.end(), g)) << "seed " << seed << " from " << from;
    }
    EXPECT_GT(found, text.size() / 2) << "seed " << seed;
  }
  // Without a strict tag pair nothing is sure; a tag pair's own line never is.
  EXPECT_EQ(find_sure_game_start("1. e4 1-0\n\n1. d4 *\n", 0), std::string_view::npos);
  EXPECT_EQ(find_sure_game_start("[A \"1\"]\n1. e4 *\n", 0), std::string_view::npos);
  EXPECT_EQ(find_sure_game_start("[A \"1\"]\n1. e4 *\n[B \"2\"]\n", 0), 16u);
}

}  // namespace
}  // namespace tavrik
