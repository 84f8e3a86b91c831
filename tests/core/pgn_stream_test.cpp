/*
 * Checks how a stream of PGN bytes is cut into games with tags and movetext. A source in memory
 * serves the text in small steps and can inject interrupts and a hard error, so line ends, byte
 * order marks and games get split across reads. The tests render each game as one string and
 * compare lists of them. They also cover the bound on a game's size, the limit on the number of
 * games, error handling and the reuse of storage. The same inputs are also assembled directly from
 * memory, which must give the same games.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pgn/game_assembler.h"
#include "pgn/pgn_stream.h"

namespace tavrik {
namespace {

// Serves a text in reads of at most `step` bytes; can fail with EINTR now and then and with
// a hard error once `fail_at` bytes have been served.
class TextSource : public ByteSource {
 public:
  TextSource(std::string text, size_t step) : text_(std::move(text)), step_(step) {}
  // Unset means no error. When set, it counts bytes from the start of the text, not reads.
  std::optional<size_t> fail_at;
  int interrupt_every = 0;  // every n-th read is interrupted
  int reads = 0;
  int interrupts = 0;

  ReadResult read(char* buf, size_t n) override {
    // Interrupted reads are counted too, so with interrupt_every = 2 reads 2, 4, 6 and so on fail.
    // They leave pos_ alone, and a retry gets the bytes that were due.
    ++reads;
    if (interrupt_every > 0 && reads % interrupt_every == 0) {
      ++interrupts;
      return {0, ReadError{EINTR, "Interrupted system call"}};
    }
    size_t avail = text_.size() - pos_;
    if (fail_at) {
      if (pos_ >= *fail_at) return {0, ReadError{EIO, "Input/output error"}};
      // Cuts the read short at the failure point, so all bytes before it are delivered first and
      // the error comes on the next call.
      avail = std::min(avail, *fail_at - pos_);
    }
    // At the end of the text avail is 0, so the read returns 0 bytes without error, which marks
    // the end of input.
    const size_t k = std::min({n, step_, avail});
    std::memcpy(buf, text_.data() + pos_, k);
    pos_ += k;
    return {k, std::nullopt};
  }

 private:
  std::string text_;
  size_t step_;
  size_t pos_ = 0;
};

// A game as text for comparisons: tags as name=value lines, then "|" and the movetext.
std::string show(const PgnGameText& g) {
  std::string s;
  for (const TagPair& t : g.tags) s += t.name + "=" + t.value + ";";
  return s + "|" + g.movetext;
}

// For inputs that must be read without an error. The small default step makes even short texts
// arrive in several reads.
std::vector<std::string> read_all(const std::string& text, size_t step = 7, std::optional<uint64_t> limit = {},
                                  size_t read_size = 8192) {
  TextSource src(text, step);
  std::vector<std::string> games;
  // The options are filled by position: first the game limit, then the read size.
  const auto err = read_pgn_stream(src, PgnStreamOptions{limit, read_size},
                                   [&](const PgnGameText& g) { games.push_back(show(g)); });
  EXPECT_FALSE(err.has_value());
  return games;
}

// The route without a stream: the whole text is handed to the assembler at once. It should give
// the same list as read_all for the same input.
std::vector<std::string> assemble_all(const std::string& text) {
  PgnGameAssembler assembler;
  std::vector<std::string> games;
  assemble_pgn_games(text, assembler, [&](const PgnGameText& g) {
    games.push_back(show(g));
    return true;
  });
  return games;
}

// The expected games are in the form made by show(): "A=1;B=2;|e4 *" is two tags and the movetext,
// and "|" alone is a game with neither.
struct StreamCase {
  const char* name;
  std::string input;
  std::vector<std::string> games;
};

TEST(PgnStream, SplitsMessyInputIntoGames) {
  const std::string bom = "\xEF\xBB\xBF";
  const StreamCase cases[] = {
      {"two plain games", "[Event \"a\"]\n[Site \"b\"]\n\n1. e4 e5 1-0\n\n[Event \"c\"]\n\n1. d4 0-1\n",
       {"Event=a;Site=b;|1. e4 e5 1-0", "Event=c;|1. d4 0-1"}},
      {"BOM and CRLF", bom + "[Event \"a\"]\r\n\r\n1. e4\r\n2. Nf3 *\r\n\r\n",
       {"Event=a;|1. e4\n2. Nf3 *"}},
      {"BOM only on the first line", bom + "1-0\n\n" + bom + "e4 *\n", {"|1-0", "|" + bom + "e4 *"}},
      // A lone CR ends a line as LF and CR LF do (old Mac files).
      {"lone CR line ends", "[Event \"a\"]\r\r1. e4 e5 1-0\r\r[Event \"b\"]\r\r1. d4 *\r\r[Event \"c\"]\r1. c4 *",
       {"Event=a;|1. e4 e5 1-0", "Event=b;|1. d4 *", "Event=c;|1. c4 *"}},
      {"CR then CR LF is two line ends", "e4\r\r\n*", {"|e4\n\n*"}},
      {"mixed line ends", "[A \"1\"]\n\re4\r\ne5\r*\r\n\r[A \"2\"]\r\nd4 *\r", {"A=1;|e4\ne5\n*", "A=2;|d4 *"}},
      {"games split at a tag line", "[A \"1\"]\ne4 *\n[A \"2\"]\nd4 *", {"A=1;|e4 *", "A=2;|d4 *"}},
      {"empty line in unfinished movetext stays", "e4\n\ne5 1-0\n\n", {"|e4\n\ne5 1-0"}},
      {"result then more moves", "e4 1-0\ne5 0-1\n\nd4\n", {"|e4 1-0\ne5 0-1", "|d4"}},
      {"two tag sections merge", "[A \"1\"]\n\n[B \"2\"]\n\ne4 *\n", {"A=1;B=2;|e4 *"}},
      {"tags only at the end", "e4 *\n\n[A \"1\"]\n[B \"2\"]", {"|e4 *", "A=1;B=2;|"}},
      {"tags only then more tags", "[A \"1\"]\n\n\n[B \"2\"]\ne4 *\n", {"A=1;B=2;|e4 *"}},
      {"a comment-only game", "[A \"1\"]\n\n{ no moves, just words }\n\n", {"A=1;|{ no moves, just words }\n"}},  // no result: the blank line stays in the movetext
      {"unparsable tag line still gives content", "[Event]\n\n", {"|"}},
      {"escape lines ignored", "% header\n[A \"1\"]\n%x\ne4 *\n", {"A=1;|e4 *"}},
      // Blank-only lines are blank: after a finished game they start nothing.
      {"blanks after a game", "[A \"1\"]\n\ne4 1-0\n   \n\t\n  \t \n", {"A=1;|e4 1-0"}},
      {"blanks between games", "e4 1-0\n \n[A \"2\"]\n \nd4 *\n \n", {"|e4 1-0", "A=2;|d4 *"}},
      {"blanks in movetext are kept", "e4\n  \ne5 *\n", {"|e4\n  \ne5 *"}},
      {"runaway comment ended by a tag", "e4 { oops 1-0\n\n[Event \"n\"]\n\nd4 *\n",
       {"|e4 { oops 1-0\n", "Event=n;|d4 *"}},
      {"last line without LF", "e4 *", {"|e4 *"}},
      {"empty input", "", {}},
      {"Latin-1 tag value", "[Site \"M\xFCnchen\"]\n\ne4 *\n", {"Site=M\u00FCnchen;|e4 *"}},
      {"unescaped quotes in a value", "[White \"Nakamura \"Hikaru\"\"]\n\ne4 *\n", {"White=Nakamura ;|e4 *"}},
  };
  for (const auto& c : cases) {
    // Reads of 1 byte put a boundary inside each CR LF pair and byte order mark, reads of 3 shift
    // the boundaries, and 4096 takes these inputs in one go.
    for (size_t step : {1, 3, 4096}) {
      EXPECT_EQ(read_all(c.input, step), c.games) << c.name << " (reads of " << step << ")";
    }
    EXPECT_EQ(assemble_all(c.input), c.games) << c.name << " (assembled from memory)";
  }
}

TEST(PgnStream, LineLongerThanTheBuffer) {
  const std::string comment(100000, 'c');
  const std::string input = "[A \"1\"]\n\n1. e4 {" + comment + "} e5 *\n\n[A \"2\"]\n\nd4 *\n";
  // The read size of 256 is far below the 100000-byte comment, so the line has to be gathered over
  // many reads and come out whole.
  const auto games = read_all(input, 5000, std::nullopt, 256);
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0], "A=1;|1. e4 {" + comment + "} e5 *");
  EXPECT_EQ(games[1], "A=2;|d4 *");
}

// Reads with a small record bound; the error message, or "" without error.
std::vector<std::string> read_bounded(const std::string& text, size_t step, size_t bound, std::string& error) {
  TextSource src(text, step);
  std::vector<std::string> games;
  PgnStreamOptions options;
  options.max_record_bytes = bound;
  const auto err = read_pgn_stream(src, options, [&](const PgnGameText& g) {
    std::string shown = show(g);
    // Long games are cut to 20 characters and their full size, which keeps the table and failure
    // messages readable. The size is that of the shown text, with the tags and "|" included.
    if (shown.size() > 100) shown = shown.substr(0, 20) + "... (" + std::to_string(shown.size()) + " bytes)";
    games.push_back((g.oversized ? "oversized:" : "") + shown);
    // The bound is what a game may cost, whatever came before.
    EXPECT_LE(g.movetext.capacity(), 2 * bound);
  });
  error = err ? err->message : "";
  return games;
}

TEST(PgnStream, GamesAndLinesOverTheBoundAreDroppedAndReadingGoesOn) {
  // The bound is 65536. In the "just under" case the 65526 letters, the 5 characters of "A=1;|"
  // and one line break kept from the empty line, as there is no result, make the 65532 bytes
  // expected.
  constexpr size_t kBound = 64 * 1024;
  const std::string next = "[A \"2\"]\n\nd4 *\n";
  std::string many_lines;
  while (many_lines.size() <= kBound) many_lines += "e4 e5 Nf3 Nc6 Bb5 a6\n";
  const StreamCase cases[] = {
      // A line longer than the bound is never held: passed over up to its end.
      {"one long movetext line", "[A \"1\"]\n\n1. e4 " + std::string(3 * kBound, '\0') + "\n\n" + next,
       {"oversized:A=1;|", "A=2;|d4 *"}},
      {"a long line ended by CR LF", "[A \"1\"]\n\n" + std::string(3 * kBound, 'x') + "\r\n\r\n" + next,
       {"oversized:A=1;|", "A=2;|d4 *"}},
      // The long line is classified as the whole line: a tag line after movetext begins the
      // next game, which is the oversized one.
      {"a long tag line", "e4 *\n[A \"" + std::string(2 * kBound, 'v') + "\"]\n\nd4 *\n\n" + next,
       {"|e4 *", "oversized:|", "A=2;|d4 *"}},
      {"a comment left open in a long line", "[A \"1\"]\n\ne4 {" + std::string(2 * kBound, 'c') + "\n\n1-0 }\n\n" + next,
       {"oversized:A=1;|", "A=2;|d4 *"}},
      {"many short lines", "[A \"1\"]\n\n" + many_lines + "\n" + next, {"oversized:A=1;|", "A=2;|d4 *"}},
      {"just under the bound", "[A \"1\"]\n\n" + std::string(kBound - 10, 'x') + "\n\n" + next,
       {"A=1;|xxxxxxxxxxxxxxx... (65532 bytes)", "A=2;|d4 *"}},
  };
  for (const auto& c : cases) {
    // The steps lie far below, below and above the bound, so a long line is met both in tiny parts
    // and in reads larger than a whole game may be.
    for (size_t step : {7, 4096, 100000}) {
      std::string error;
      EXPECT_EQ(read_bounded(c.input, step, kBound, error), c.games) << c.name << " (reads of " << step << ")";
      // An oversized game with another game after it is marked and handed over without its
      // movetext; it is not an error of the stream.
      EXPECT_EQ(error, "") << c.name;
    }
  }
}

TEST(PgnStream, OversizedLastGameIsTheInputError) {
  constexpr size_t kBound = 64 * 1024;
  // The second tail adds a line end and a result after the long line. The game is still the last
  // one, so both tails must end in the error.
  for (const std::string& tail : {std::string(5 * kBound, '\0'), std::string(5 * kBound, '\0') + "\n1-0\n"}) {
    std::string error;
    const auto games = read_bounded("[A \"1\"]\n\ne4 *\n\n[A \"2\"]\n\n" + tail, 4096, kBound, error);
    // Unlike an oversized game in the middle, the last one is not handed over; only the complete
    // game before it reaches the callback.
    EXPECT_EQ(games, (std::vector<std::string>{"A=1;|e4 *"}));
    EXPECT_EQ(error, "game larger than 64 KiB");
  }
  EXPECT_EQ(oversized_game_message(kMaxRecordBytes), "game larger than 1 GiB");
}

TEST(PgnStream, Limit) {
  const std::string input = "e4 *\n\nd4 *\n\nc4 *\n\nNf3 *\n";
  // A limit of 0 means no games at all, not an unlimited read; leaving the limit unset is what
  // removes it.
  EXPECT_TRUE(read_all(input, 3, 0).empty());
  EXPECT_EQ(read_all(input, 3, 1), (std::vector<std::string>{"|e4 *"}));
  EXPECT_EQ(read_all(input, 3, 3), (std::vector<std::string>{"|e4 *", "|d4 *", "|c4 *"}));
  EXPECT_EQ(read_all(input, 3, 4).size(), 4u);
  // A limit above the number of games simply ends with the input.
  EXPECT_EQ(read_all(input, 3, 10).size(), 4u);

  // The limit is checked when a game is handed over: nothing more is read after it.
  TextSource src("e4 *\n\n" + std::string(100000, ' ') + "d4", 64);
  int games = 0;
  read_pgn_stream(src, PgnStreamOptions{1, 64}, [&](const PgnGameText&) { ++games; });
  EXPECT_EQ(games, 1);
  // The text has 100008 bytes, which would take over 1500 reads of 64. Fewer than 5 shows that
  // reading stopped right after the first game.
  EXPECT_LT(src.reads, 5);
}

TEST(PgnStream, InterruptedReadsAreRetried) {
  const std::string input = "[A \"1\"]\n\ne4 e5 1-0\n\n[A \"2\"]\n\nd4 d5 0-1\n";
  TextSource src(input, 3);
  src.interrupt_every = 2;
  std::vector<std::string> games;
  const auto err = read_pgn_stream(src, PgnStreamOptions{}, [&](const PgnGameText& g) { games.push_back(show(g)); });
  EXPECT_FALSE(err.has_value());
  // The 39 bytes need at least 13 successful reads of at most 3, and an interrupt falls between
  // any two of them. The check proves that the retry path really ran.
  EXPECT_GT(src.interrupts, 5);
  EXPECT_EQ(games, (std::vector<std::string>{"A=1;|e4 e5 1-0", "A=2;|d4 d5 0-1"}));
}

TEST(PgnStream, ReadErrorHandsOverCompleteGamesThenReturnsTheError) {
  const std::string first = "[A \"1\"]\n\ne4 e5 1-0\n\n";
  const std::string second = "[A \"2\"]\n\nd4 d5 ";
  for (size_t step : {1, 4, 4096}) {
    TextSource src(first + second + "c4 0-1\n\n[A \"3\"]\n\nNf3 *\n", step);
    // The failure falls inside the second game, after "d4 d5 ". The first game has already been
    // ended by its empty line, so it is complete at each step size.
    src.fail_at = first.size() + second.size();
    std::vector<std::string> games;
    const auto err = read_pgn_stream(src, PgnStreamOptions{}, [&](const PgnGameText& g) { games.push_back(show(g)); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->code, EIO);
    EXPECT_EQ(err->message, "Input/output error");
    // The second game was cut short by the error: it is not handed over as if complete.
    EXPECT_EQ(games, (std::vector<std::string>{"A=1;|e4 e5 1-0"})) << step;
  }
}

TEST(PgnStream, StorageIsReusedBetweenGames) {
  std::string input;
  // The tag value is long enough to need its own heap buffer in common string implementations, so
  // an equal pointer later shows that the buffer was kept and not just the string object.
  for (int i = 0; i < 50; ++i) input += "[Event \"Rated Blitz game number " + std::to_string(i) + "\"]\n\n1. e4 e5 *\n\n";
  TextSource src(input, 4096);
  const void* movetext_storage = nullptr;
  const void* tag_storage = nullptr;
  int same = 0;
  read_pgn_stream(src, PgnStreamOptions{}, [&](const PgnGameText& g) {
    if (movetext_storage == g.movetext.data() && tag_storage == g.tags[0].value.data()) ++same;
    movetext_storage = g.movetext.data();
    tag_storage = g.tags[0].value.data();
  });
  // 50 games give 49 comparisons with a predecessor; the first game is compared with null pointers
  // and cannot match.
  EXPECT_EQ(same, 49);
}

}  // namespace
}  // namespace tavrik
