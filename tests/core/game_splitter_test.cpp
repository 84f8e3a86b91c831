// Where games begin and end, line by line: "S" a game starts at the line, "E" the game
// before it is complete, "-" neither.
#include "pgn/game_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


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

}  // namespace
}  // namespace tavrik
