/*
 * Checks how PGN lines are sorted into blank, escape, tag and movetext, and the state carried from
 * one line to the next. The same text can change kind with that state: an empty line is blank
 * after a result, but movetext while a game is unfinished or a brace comment is open. Tables drive
 * the line sequences, the strict tag-pair form and the scan of single lines. A separate test
 * follows the byte count of an open comment until the comment is given up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pgn/pgn_line.h"

namespace tavrik {
namespace {

constexpr LineKind B = LineKind::kBlank;
constexpr LineKind E = LineKind::kEscape;
constexpr LineKind T = LineKind::kTag;
constexpr LineKind M = LineKind::kMovetext;

// The two lists run in parallel: kinds[i] is expected for lines[i], given all the lines before it.
struct LinesCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<LineKind> kinds;
};

TEST(PgnLine, ClassifiesLineSequences) {
  const LinesCase cases[] = {
      {"plain game", {"[Event \"x\"]", "", "1. e4 e5 1-0", ""}, {T, B, M, B}},
      {"empty line inside unfinished movetext", {"1. e4", "", "e5 *", ""}, {M, M, M, B}},
      {"result then more moves", {"1. e4 1-0", "e5 0-1", ""}, {M, M, B}},
      {"result inside a comment does not count", {"1. e4 {1-0}", ""}, {M, M}},
      {"result before a comment counts", {"1. e4 1-0 {done}", ""}, {M, B}},
      {"result before a ';' comment counts", {"e4 1/2-1/2 ; draw 1-0 x", ""}, {M, B}},
      {"'}' glued to a result is no result", {"e4 1-0}", ""}, {M, M}},
      {"escape lines", {"% a comment line", "[A \"b\"]", "%x", "e4 *"}, {E, T, E, M}},
      {"'%' inside an open comment is comment text", {"e4 { open", "%not an escape", "} *", ""}, {M, M, M, B}},
      {"indented tag is movetext", {" [Event \"x\"]"}, {M}},
      {"'[' and a name is still a tag line", {"[Event"}, {T}},
      {"tag line clears the movetext mark", {"e4", "[Event \"x\"]", ""}, {M, T, B}},
      // A line of blanks is blank: no phantom game after a finished one.
      {"blanks after a result", {"e4 1-0", "   ", "\t \t", ""}, {M, B, B, B}},
      {"blanks inside movetext", {"e4", " \t ", "e5 *"}, {M, M, M}},
      {"blanks before any movetext", {"  ", "[A \"b\"]", "\t"}, {B, T, B}},
      {"brace comment across empty lines", {"e4 { starts", "", "", "ends } e5 1-0", ""}, {M, M, M, M, B}},
      {"comment right after '('", {"1. e4 ({comment} 1. d4) e5 *", ""}, {M, B}},
      {"strict tag ends a runaway comment", {"e4 { never closed 1-0", "", "[Event \"next\"]  \t", ""},
       {M, M, T, B}},
      {"clock command stays in the comment", {"e4 { [%clk 0:01:00]", "[%clk 0:00:59]", "} 1-0", ""},
       {M, M, M, B}},
      {"loose tag line inside a comment stays in it", {"{ open", "[Event x]", "[Event \"a\" ]", "[1a \"x\"]", "}"},
       {M, M, M, M, M}},
      {"BOM-free blank first line", {"", "e4 *"}, {B, M}},
  };
  for (const auto& c : cases) {
    // One state serves a whole sequence and a new one starts each case, so an open comment or
    // unfinished game cannot leak into the next case.
    PgnLineState state;
    std::vector<LineKind> got;
    for (const auto& line : c.lines) got.push_back(classify_pgn_line(state, line));
    EXPECT_EQ(got, c.kinds) << c.name;
  }
}

// The strict form matters because it alone ends an open comment: a loose match would let a clock
// command such as [%clk 0:01:00] inside a comment cut the game in two.
TEST(PgnLine, StrictTagPairs) {
  const std::pair<const char*, bool> cases[] = {
      {"[Event \"x\"]", true},
      {"[Event \"\"]", true},
      {"[White_Elo2\t\"2700\"]\t \r\f", true},
      {"[A \"say \\\"hi\\\"\"]", true},
      {"[A \"a\\\\\"]", true},
      {"[A \"a\\\"]", false},       // the backslash would escape the closing quote
      {"[A \"a\"b\"]", false},      // unescaped quote inside
      {"[A \"]", false},            // the closing quote is the opening one
      {"[A\"x\"]", false},          // no blank after the name
      {"[A  x\"]", false},
      {"[1A \"x\"]", false},
      {"[%clk 0:01:00]", false},
      {"[A]", false},
      {"[]", false},
      {"[A \"x\"] ", true},
      {" [A \"x\"]", false},
      {"[A \"x\"", false},
  };
  for (const auto& [line, strict] : cases) EXPECT_EQ(is_strict_tag_pair(line), strict) << line;
}

TEST(PgnLine, CountsOpenCommentBytesAndGivesUpAfterOneMiB) {
  PgnLineState state;
  EXPECT_EQ(classify_pgn_line(state, "e4 {abc"), M);
  EXPECT_TRUE(state.in_comment);
  EXPECT_EQ(state.open_comment_len, 7u);  // the whole line
  classify_pgn_line(state, "");
  EXPECT_EQ(state.open_comment_len, 8u);  // plus one per line break
  classify_pgn_line(state, "xy");
  EXPECT_EQ(state.open_comment_len, 11u);
  // Closing the brace resets the count, so the limit applies to one comment at a time and not to
  // the sum over a game.
  classify_pgn_line(state, "} e5");
  EXPECT_FALSE(state.in_comment);
  EXPECT_EQ(state.open_comment_len, 0u);

  // A never-closed comment is given up once it passes 1 MiB; then an empty line after a
  // result ends the game again.
  PgnLineState runaway;
  classify_pgn_line(runaway, "1-0 {");
  // With its line break each chunk counts 1024 bytes. After 1023 chunks the total is 5 + 1023 *
  // 1024 = 1047557, still below the limit of 1048576.
  const std::string chunk(1023, 'x');
  int lines = 0;
  while (runaway.in_comment) {
    classify_pgn_line(runaway, chunk);
    ++lines;
  }
  EXPECT_EQ(lines, 1024);  // 5 + 1024 * 1024 bytes passes 0x100000 on the 1024th line
  EXPECT_EQ(runaway.open_comment_len, 0u);
  // Giving up the comment leaves the game unfinished: the result before the brace no longer
  // counts, and it takes the "*" below to make the next empty line blank.
  EXPECT_TRUE(runaway.in_movetext);
  EXPECT_EQ(classify_pgn_line(runaway, "*"), M);
  EXPECT_EQ(classify_pgn_line(runaway, ""), B);
}

// After the scan, in_movetext says whether the game is still unfinished. A result as the last
// token clears it, and comments after the result leave that alone, but a further move sets it
// again, as in "1/2-1/2{a}e4".
TEST(PgnLine, ScanFollowsTheLastToken) {
  struct ScanCase {
    const char* line;
    bool in_movetext;
    bool in_comment;
  };
  const ScanCase cases[] = {
      {"1-0", false, false},
      {"e4 0-1\t", false, false},
      {"e4 *\r", false, false},
      {"{only a comment}", true, false},
      {"*{", true, true},
      {"1/2-1/2 {a} {b}", false, false},
      {"1/2-1/2{a}e4", true, false},
      {"; 1-0", true, false},
      {"e4 ;", true, false},
      {"1-0;", false, false},
  };
  for (const auto& c : cases) {
    PgnLineState state;
    scan_movetext_line(state, c.line);
    EXPECT_EQ(state.in_movetext, c.in_movetext) << c.line;
    EXPECT_EQ(state.in_comment, c.in_comment) << c.line;
  }
}

}  // namespace
}  // namespace tavrik
