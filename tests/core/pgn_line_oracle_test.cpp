// The line classifier, which jumps through movetext with byte searches, against the
// piecewise classifier, which looks at every byte: the same kind and state for every line.
#include <gtest/gtest.h>

#include <string>

#include "pgn/pgn_line.h"
#include "pgn/pgn_line_scanner.h"
#include "support/book_corpus.h"

namespace tavrik {
namespace {

void expect_same(PgnLineState& slow, PgnLineState& quick, std::string_view line) {
  PgnLineScanner scanner;
  scanner.begin(slow);
  scanner.feed(line);
  const LineKind a = scanner.finish(slow);
  const LineKind b = classify_pgn_line(quick, line);
  ASSERT_EQ(static_cast<int>(a), static_cast<int>(b)) << "line: " << line;
  ASSERT_EQ(slow.in_comment, quick.in_comment) << "line: " << line;
  ASSERT_EQ(slow.in_movetext, quick.in_movetext) << "line: " << line;
  ASSERT_EQ(slow.open_comment_len, quick.open_comment_len) << "line: " << line;
}

TEST(PgnLineOracle, AgreesWithTheByteScannerOnRandomLines) {
  // Bytes that matter to the classifier, and pieces of result tokens and tag pairs.
  const std::string pieces[] = {"{", "}", ";", " ", "\t", "\r", "[", "]", "%", "\"", "\\", "*", "1-0", "0-1",
                                "1/2-1/2", "e4", "Nf3", "[Event \"x\"]", "  ", "1.", "(", ")", "$1", "\f", "\n"};
  book_test::CorpusRng rng{99};
  PgnLineState slow, quick;
  for (int i = 0; i < 300000; ++i) {
    std::string line;
    const size_t n = rng.below(8);
    for (size_t k = 0; k < n; ++k) line += pieces[rng.below(std::size(pieces))];
    expect_same(slow, quick, line);
    if (HasFatalFailure()) return;
  }
}

TEST(PgnLineOracle, AgreesOnTheCorpusAndLongComments) {
  PgnLineState slow, quick;
  const std::string corpus = book_test::make_corpus(500, 4);
  size_t at = 0;
  while (at < corpus.size()) {
    size_t lf = corpus.find('\n', at);
    if (lf == std::string::npos) lf = corpus.size();
    std::string_view line(corpus.data() + at, lf - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    expect_same(slow, quick, line);
    if (HasFatalFailure()) return;
    at = lf + 1;
  }
  // A comment left open past 1 MiB is given up the same way.
  const std::string open = "e4 { never closed " + std::string(700000, 'x');
  expect_same(slow, quick, open);
  expect_same(slow, quick, std::string(400000, 'y'));
  expect_same(slow, quick, "");
  expect_same(slow, quick, "1-0");
  expect_same(slow, quick, "");
}

}  // namespace
}  // namespace tavrik
