// The piecewise line classifier against the whole-line one: the same kind and state for
// every line, state and split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pgn/pgn_line.h"
#include "pgn/pgn_line_scanner.h"

namespace tavrik {
namespace {

// Puts the kind and all three state fields into one string, so a single comparison covers them and
// a failure prints both sides in full.
std::string show(LineKind kind, const PgnLineState& s) {
  return std::to_string(static_cast<int>(kind)) + " comment=" + std::to_string(s.in_comment) +
         " movetext=" + std::to_string(s.in_movetext) + " len=" + std::to_string(s.open_comment_len);
}

TEST(PgnLineScanner, AgreesWithTheWholeLineClassifierAtEverySplit) {
  const std::vector<std::string> lines = {
      "", "   ", "\t \t", "%escape", "[Event \"a\"]", "[Event \"a\"]  \t", " [Event \"a\"]", "[Event \"a\\\"b\"]",
      "[Event \"a\\\\\"]", "[Event \"a\\\"]", "[A \"]", "[A]", "[1 \"x\"]", "[A_1 \"x\"] y", "[A \"x\"]\"]", "[A \"x\"]]",
      "[%clk 0:01:00]", "e4 e5", "e4 1-0", "1-0", "e4 1-0 ", "1/2-1/2", "1/2-1/2x", "e4 {c} 1-0 {d} {e}", "e4 {open",
      "still } 0-1", "e4 ; 1-0 {", "e4 1-0 ; x", "{a}*", "e4}", "*\t", "e4 {a} ", "{", "}", "a{b}c{d",
      "\xEF\xBB\xBF[Event \"x\"]", std::string(40, ' ') + "1-0",
  };
  // Four starting points: fresh, inside movetext, inside a short open comment, and inside a
  // comment three bytes below the limit, where even a short line can push the count over it.
  PgnLineState states[4];
  states[1].in_movetext = true;
  states[2].in_comment = true;
  states[2].in_movetext = true;
  states[2].open_comment_len = 17;
  states[3].in_comment = true;
  states[3].in_movetext = true;
  states[3].open_comment_len = kMaxOpenCommentLen - 3;
  for (const std::string& line : lines) {
    for (const PgnLineState& start : states) {
      PgnLineState whole = start;
      const std::string want = show(classify_pgn_line(whole, line), whole);
      // The two cuts may coincide or lie at either end, so empty pieces are fed too. A line of 3
      // bytes gives 10 splits.
      for (size_t a = 0; a <= line.size(); ++a) {
        for (size_t b = a; b <= line.size(); ++b) {
          PgnLineScanner scanner;
          scanner.begin(start);
          scanner.feed(std::string_view(line).substr(0, a));
          scanner.feed(std::string_view(line).substr(a, b - a));
          scanner.feed(std::string_view(line).substr(b));
          PgnLineState pieces = start;
          // The state is passed by reference and finish() completes before show() starts reading,
          // so the text holds the updated state whichever argument is evaluated first.
          EXPECT_EQ(show(scanner.finish(pieces), pieces), want) << "line '" << line << "' split at " << a << ", " << b
                                                               << " from " << show(LineKind::kBlank, start);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavrik
