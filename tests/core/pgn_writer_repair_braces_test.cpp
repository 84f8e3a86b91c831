// Comment repair: the worked cases, and the linear brace rewrite checked against a
// literal scan-per-brace version on random texts.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pgn_writer/repair_braces.h"
#include "pgn_writer/unicode_space.h"

namespace tavrik {
namespace {

TEST(RepairBraces, Cases) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"{a}", "(a)"},
      {"see [x}", "see [x]"},
      {"a}b{c", "a)b(c"},
      {"a\r\nb", "a\nb"},
      {"a\n\nb", "a\nb"},
      {"a\n[%clk 0:01:00]", "a\n [%clk 0:01:00]"},
      {"[%clk 0:01:00]\na", "[%clk 0:01:00]\na"},
      {"   ", ""},
      {" \t plain text \n", "plain text"},
      {"x { y", "x ( y"},
      {"( x } y", "( x ) y"},
      {"[ ( ] }", "[ ( ] )"},      // the "(" is the nearest open one before the brace
      {"( [ ) }", "( [ ) ]"},
      {"[ ] }", "[ ] )"},          // a closed bracket does not count
      {"{ x ]", "[ x ]"},
      {"{ ( ) ]", "[ ( ) ]"},
      {"{{a}", "((a)"},            // the inner pair matches; the outer one finds no closer
      {"a\rb", "a\rb"},            // a lone carriage return stays, yet the lines are rebuilt
      {"a\n \u00a0\nb", "a\nb"},  // a line of Unicode blanks is blank
      {"a\n\n[b", "a\n [b"},
  };
  for (const auto& c : cases) EXPECT_EQ(repair_braces(c.in), c.out) << c.in;
}

// The brace step as literally described: one scan per lone brace.
std::string reference_braces(const std::string& t) {
  std::string out = t;
  std::vector<size_t> stack;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '{') {
      stack.push_back(i);
    } else if (t[i] == '}') {
      if (!stack.empty()) {
        out[stack.back()] = '(';
        out[i] = ')';
        stack.pop_back();
        continue;
      }
      int sq = 0, par = 0;
      char decided = ')';
      for (size_t j = i; j-- > 0;) {
        const char c = t[j];
        if (c == ']') ++sq;
        else if (c == ')') ++par;
        else if (c == '[') { if (sq > 0) --sq; else { decided = ']'; break; } }
        else if (c == '(') { if (par > 0) --par; else { decided = ')'; break; } }
      }
      out[i] = decided;
    }
  }
  for (size_t i : stack) {
    int sq = 0, par = 0;
    char decided = '(';
    for (size_t j = i + 1; j < t.size(); ++j) {
      const char c = t[j];
      if (c == '[') ++sq;
      else if (c == '(') ++par;
      else if (c == ']') { if (sq > 0) --sq; else { decided = '['; break; } }
      else if (c == ')') { if (par > 0) --par; else { decided = '('; break; } }
    }
    out[i] = decided;
  }
  return out;
}

TEST(RepairBraces, MatchesTheLiteralScanOnRandomTexts) {
  std::mt19937 rng(12345);
  const char alphabet[] = "{}[]()ab";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int len = 1 + static_cast<int>(rng() % 14);
    for (int i = 0; i < len; ++i) text.push_back(alphabet[rng() % 8]);
    ASSERT_EQ(repair_braces(text), reference_braces(text)) << text;
  }
}

TEST(RepairBraces, ManyLoneBracesStayFast) {
  // Quadratic scanning would take minutes here.
  std::string text(2'000'000, '}');
  text += std::string(2'000'000, '{');
  const std::string out = repair_braces(text);
  EXPECT_EQ(out, std::string(2'000'000, ')') + std::string(2'000'000, '('));
}

TEST(UnicodeSpace, TrimAndBlank) {
  EXPECT_EQ(trim_unicode_space("\u3000 a b\u00a0\u2029"), "a b");
  EXPECT_EQ(trim_unicode_space("\u00e9"), "\u00e9");
  EXPECT_TRUE(is_blank_text(" \t\u2003"));
  EXPECT_FALSE(is_blank_text(" x "));
  EXPECT_EQ(trim_ascii_space("\v x \f"), "\v x");
}

}  // namespace
}  // namespace tavrik
