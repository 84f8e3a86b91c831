// The evaluation dump reader: the line pre-check and JSON reading, the chunk reader, and
// the parallel load with its keep-deeper merge in dump order.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "book_input/eval_dump.h"
#include "book_evals_support.h"
#include "book_test_util.h"
#include "support/sanitizer_build.h"

namespace tavrik {
namespace {

using namespace evals_test;
using test::TempDir;

// White may castle short; and the same placement with a rook on e1 in place of the king.
const std::string kCastle = "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq -";
// White's king stands on e2 and White has no castling rights here, so e1g1 can only be the rook
// moving two squares.
const std::string kRookOnE1 = "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPPKPPP/RNBQR3 w kq -";

// Builds one dump line without its line feed. The evals text goes in as raw JSON and nothing is
// escaped, so a case can pass a broken array. No space follows the fen key, since the parser
// rejects a line that has one.
std::string line(const std::string& fen, const std::string& evals) {
  return "{\"fen\":\"" + fen + "\",\"evals\":" + evals + "}";
}

struct Parsed {
  EvalLineKind kind;
  uint64_t key = 0;
  EvalRecord record;
};

// Each call makes its own parser, so nothing left over from an earlier line can change the result.
Parsed parse(const std::string& text, const WantedKeys& wanted) {
  EvalLineParser parser;
  Parsed p;
  p.kind = parser.parse(text, wanted, p.key, p.record);
  return p;
}

WantedKeys want(std::initializer_list<std::string> fens) {
  WantedKeys w;
  for (const auto& f : fens) w.insert(key_of(f));
  return w;
}

// Scores are from White's side. Mate in m becomes 30000 - 100 * m for White and -30000 - 100 * m
// for Black, whose m is negative: mate 1 gives 29900, mate -2 gives -29800.
TEST(EvalDumpLine, ScoresAndMoves) {
  const WantedKeys wanted = want({kS0, kE4, kCastle, kRookOnE1});
  struct Case {
    std::string name, text;
    int64_t best, depth;
    // The full set of moves expected in the record, with castling written as the king moving to
    // its rook's square.
    std::vector<std::pair<std::string, int64_t>> moves;  // uci -> score
  };
  // Best is the highest score with White to move and the lowest with Black to move. A variation
  // with an unreadable line still takes part, which is why 90 stays best although "zz" yields no
  // move. A missing or fractional depth reads as 0, and a fractional cp falls through to mate: cp
  // 1.0 with mate 3 gives 29700.
  const std::vector<Case> cases = {
      {"mate for Black", line(kS0, R"([{"pvs":[{"mate":-2,"line":"e2e4"}],"depth":5}])"), -29800, 5,
       {{"e2e4", -29800}}},
      {"mate for White",
       line(kS0, R"([{"pvs":[{"mate":1,"line":"e2e4"},{"mate":0,"line":"d2d4"}],"depth":5}])"), 30000, 5,
       {{"e2e4", 29900}, {"d2d4", 30000}}},
      {"cp before mate", line(kS0, R"([{"pvs":[{"cp":35,"mate":4,"line":"e2e4 e7e5"}],"depth":5}])"), 35, 5,
       {{"e2e4", 35}}},
      {"Black takes the lowest",
       line(kE4, R"([{"pvs":[{"cp":40,"line":"e7e5"},{"cp":-20,"line":"c7c5"}],"depth":7}])"), -20, 7,
       {{"e7e5", 40}, {"c7c5", -20}}},
      {"White takes the highest",
       line(kS0, R"([{"pvs":[{"cp":-40,"line":"e2e4"},{"cp":20,"line":"d2d4"}],"depth":7}])"), 20, 7,
       {{"e2e4", -40}, {"d2d4", 20}}},
      {"king castles onto the rook", line(kCastle, R"([{"pvs":[{"cp":1,"line":"e1g1 g8f6"}]}])"), 1, 0,
       {{"e1h1", 1}}},
      {"rook on e1 is no castling", line(kRookOnE1, R"([{"pvs":[{"cp":1,"line":"e1g1"}],"depth":3}])"), 1, 3,
       {{"e1g1", 1}}},
      {"later variation with the same move wins",
       line(kS0, R"([{"pvs":[{"cp":10,"line":"e2e4 e7e5"},{"cp":12,"line":"e2e4 c7c5"}],"depth":1}])"), 12, 1,
       {{"e2e4", 12}}},
      {"unreadable or missing line still counts in best",
       line(kS0, R"([{"pvs":[{"cp":90,"line":"zz"},{"cp":5},{"cp":3,"line":7},{"cp":1,"line":"e2e4"}],"depth":1}])"),
       90, 1, {{"e2e4", 1}}},
      {"promotion letter and whitespace",
       line(kS0, R"([{"pvs":[{"cp":4,"line":"  a7a8q b1c3"},{"cp":2,"line":"a7a8k"}],"depth":1}])"), 4, 1,
       {{"a7a8q", 4}}},
      {"floats, huge and unsigned numbers are absent",
       line(kS0, R"([{"pvs":[{"cp":1.0,"mate":3,"line":"e2e4"},{"cp":18446744073709551615,"line":"d2d4"},)"
                 R"({"cp":123456789012345678901234567890,"mate":-1,"line":"g1f3"}],"depth":2.5}])"),
       29700, 0, {{"e2e4", 29700}, {"g1f3", -29900}}},
      {"non-object variations are passed over",
       line(kS0, R"([{"pvs":[1,"x",null,{"cp":6,"line":"e2e4"}],"depth":1}])"), 6, 1, {{"e2e4", 6}}},
      {"en-passant square and extra keys", "{\"x\":{\"fen\":1},\"fen\":\"" + kE4.substr(0, kE4.size() - 1) +
                                             "e3\",\"evals\":[{\"pvs\":[{\"cp\":8,\"line\":\"c7c5\"}],\"knodes\":9,\"depth\":2}]}",
       8, 2, {{"c7c5", 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p = parse(c.text, wanted);
    // A wrong kind ends the whole test here, because the record checked below would mean nothing.
    ASSERT_EQ(p.kind, EvalLineKind::kRecord);
    EXPECT_EQ(p.record.best, c.best);
    EXPECT_EQ(p.record.depth, c.depth);
    // The key comes from the board read out of the line. In the en-passant case it still equals
    // the key of kE4, since a Polyglot key counts an en-passant file only when a pawn stands ready
    // to capture.
    EXPECT_EQ(p.key, polyglot_key(p.record.board));
    // The loop below looks up only the expected moves, so the size check is what catches an extra
    // one, such as a7a8k being accepted.
    ASSERT_EQ(p.record.moves.size(), c.moves.size());
    for (const auto& [uci, score] : c.moves) {
      // A move without a score gives null, so the test must stop before reading through the
      // pointer.
      const int64_t* s = p.record.score_of(code_of(uci));
      ASSERT_NE(s, nullptr) << uci;
      EXPECT_EQ(*s, score) << uci;
    }
  }
}

// Elements of one line are ranked by depth, then knodes, and a later element replaces the current
// one when it ranks equal or higher.
TEST(EvalDumpLine, ChoosesDeepestThenMostNodesThenLast) {
  const WantedKeys wanted = want({kS0});
  // The kind is not checked, so a line that fails to parse would show up here only as a wrong
  // number.
  auto best_of = [&](const std::string& evals) { return parse(line(kS0, evals), wanted).record.best; };
  EXPECT_EQ(best_of(R"([{"pvs":[{"cp":1}],"depth":20,"knodes":900},{"pvs":[{"cp":2}],"depth":20,"knodes":1200}])"), 2);
  EXPECT_EQ(best_of(R"([{"pvs":[{"cp":1}],"depth":20,"knodes":1200},{"pvs":[{"cp":2}],"depth":20,"knodes":1200}])"), 2);
  // One more ply of depth outranks any number of nodes: depth 21 with 1 knode beats depth 20 with
  // 1200.
  EXPECT_EQ(best_of(R"([{"pvs":[{"cp":1}],"depth":21,"knodes":1},{"pvs":[{"cp":2}],"depth":20,"knodes":1200}])"), 1);
  // A non-object element counts as (0, 0), so it replaces a first element of (0, 0) and
  // then leaves the line without usable variations.
  EXPECT_EQ(parse(line(kS0, R"([{"pvs":[{"cp":1}]},7])"), wanted).kind, EvalLineKind::kFail);
  // Negative depths lose to a later element without depth.
  EXPECT_EQ(best_of(R"([{"pvs":[{"cp":1}],"depth":-3},{"pvs":[{"cp":2}]}])"), 2);
}

// The fen key, its closing quote and the FEN itself are checked before the wanted set is asked, so
// errors there give kFail. Once the position proves unwanted, the remaining JSON is not parsed and
// the line is kSkipped.
TEST(EvalDumpLine, UnusableAndUnwantedLines) {
  const WantedKeys wanted = want({kS0});
  const std::string good = R"([{"pvs":[{"cp":1,"line":"e2e4"}],"depth":1}])";
  struct Case {
    std::string name, text;
    EvalLineKind kind;
  };
  // The unreadable FEN has only three fields, without the en-passant one. A cp given as the string
  // "1" is no score, so that line has no scored variation.
  const std::vector<Case> cases = {
      {"not JSON", "hello", EvalLineKind::kFail},
      {"space after the fen key", "{\"fen\": \"" + kS0 + "\",\"evals\":" + good + "}", EvalLineKind::kFail},
      {"no closing quote", "{\"fen\":\"" + kS0, EvalLineKind::kFail},
      {"unreadable FEN", line("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", good), EvalLineKind::kFail},
      {"Shredder castling", line("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha -", good), EvalLineKind::kFail},
      {"invalid UTF-8", line(kS0, good).substr(0, line(kS0, good).size() - 1) + ",\"n\":\"\xff\"}",
       EvalLineKind::kFail},
      {"trailing characters", line(kS0, good) + " x", EvalLineKind::kFail},
      {"trailing whitespace is fine", line(kS0, good) + " \t\r", EvalLineKind::kRecord},
      {"not an object", std::string("[").append(line(kS0, good)).append("]"), EvalLineKind::kFail},
      {"empty evals", line(kS0, "[]"), EvalLineKind::kFail},
      {"evals not an array", line(kS0, "{}"), EvalLineKind::kFail},
      {"no pvs", line(kS0, R"([{"depth":3}])"), EvalLineKind::kFail},
      {"no scored variation", line(kS0, R"([{"pvs":[{"line":"e2e4"},{"cp":"1"}]}])"), EvalLineKind::kFail},
      {"unwanted position", line(kE4, good), EvalLineKind::kSkipped},
      {"unwanted even when broken", line(kE4, "[]") + "x", EvalLineKind::kSkipped},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.text, wanted).kind, c.kind) << c.name;
  }
  // An empty wanted set wants nothing.
  EXPECT_EQ(parse(line(kS0, good), WantedKeys{}).kind, EvalLineKind::kSkipped);
}

// The dump writes castling as the king moving two squares, while the book stores the king taking
// its own rook. Without the rewrite the two move codes would never match and castling moves would
// stay unpriced.
TEST(EvalDumpLine, CastlingRewriteOnlyForKingsFromTheCentre) {
  const chess::Board b = board_of(kCastle);
  EXPECT_EQ(castling_to_king_takes_rook(b, move_of("e1g1")), move_of("e1h1"));
  EXPECT_EQ(castling_to_king_takes_rook(b, move_of("e1c1")), move_of("e1a1"));  // not legal: not tested
  // A king step of one square is left alone, and so is a knight landing on g1 in the next check.
  EXPECT_EQ(castling_to_king_takes_rook(b, move_of("e1f1")), move_of("e1f1"));
  EXPECT_EQ(castling_to_king_takes_rook(b, move_of("f3g1")), move_of("f3g1"));
  const chess::Board black = board_of("r3k2r/8/8/8/8/8/8/4K3 b kq -");
  EXPECT_EQ(castling_to_king_takes_rook(black, move_of("e8g8")), move_of("e8h8"));
  EXPECT_EQ(castling_to_king_takes_rook(black, move_of("e8c8")), move_of("e8a8"));
  // A black king on e1 is still a king.
  const chess::Board odd = board_of("8/8/8/8/8/8/8/K3k3 w - -");
  // The h1 square is empty on this board, so the rewrite does not look for a rook either.
  EXPECT_EQ(castling_to_king_takes_rook(odd, move_of("e1g1")), move_of("e1h1"));
}

// Feeds a string through the BookInput interface in small pieces.
class StringInput final : public BookInput {
 public:
  explicit StringInput(std::string s, size_t piece = 7, bool fail_at_end = false)
      : s_(std::move(s)), piece_(piece), fail_(fail_at_end) {}
  // Shows at most piece_ bytes of s_ without moving on; the same bytes come back until consume()
  // is called. An empty view marks the end of the input.
  Status fill_buf(std::span<const uint8_t>& view) override {
    // The error takes the place of the empty view at the end, so a reader gets the whole text
    // first and only then fails.
    if (at_ == s_.size() && fail_) return Status::input_error("Input/output error");
    const size_t n = std::min(piece_, s_.size() - at_);
    view = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s_.data()) + at_, n);
    return Status::ok();
  }
  // n must not exceed the size of the last view. Past the end, the subtraction in fill_buf() would
  // wrap around to a huge size.
  void consume(size_t n) override { at_ += n; }

 private:
  std::string s_;
  size_t piece_;
  size_t at_ = 0;
  bool fail_;
};

struct Chunks {
  std::vector<std::string> chunks;
  Status error;
};

// Reading and receiving happen one after the other on this thread, so the channel must have room
// for all chunks of the text at once.
Chunks read_chunks(const std::string& text, size_t chunk, size_t max_line, bool fail_at_end = false) {
  StringInput in(text, 5, fail_at_end);
  auto [tx, rx] = make_channel<EvalChunk>(1000);
  Chunks out;
  out.error = read_eval_chunks(in, chunk, tx, max_line);
  // The loop below ends when receive() gives nothing more, which needs a closed sender.
  tx.close();
  uint64_t seq = 0;
  while (auto c = rx.receive()) {
    // Numbers run from 0 without gaps in input order; a merge in dump order depends on them.
    EXPECT_EQ(c->seq, seq++);
    out.chunks.emplace_back(reinterpret_cast<const char*>(c->bytes.data()), c->bytes.size());
  }
  return out;
}

TEST(EvalDumpChunks, WholeLinesLongLinesAndTheLastLine) {
  // Chunk target 8: lines are cut at the last line feed in the buffer; at the end of input
  // the rest goes out as it is.
  Chunks c = read_chunks("ab\ncd\nefgh\nij", 8, 1000);
  // The first 8 bytes are "ab\ncd\nef", so the cut falls after 6 and "ef" is carried over. It then
  // starts the second chunk of 7 bytes.
  EXPECT_TRUE(c.error.is_ok());
  EXPECT_EQ(c.chunks, (std::vector<std::string>{"ab\ncd\n", "efgh\nij"}));
  // A line longer than the target is read whole; the target doubles for it.
  std::string text = "0123456789abcdefghij0123456789\n";
  for (int i = 0; i < 30; ++i) text += "x\n";
  // The first line takes 31 bytes with its line feed, so the target has to double from 4 to 32
  // before that line feed is in reach.
  c = read_chunks(text, 4, 1000);
  EXPECT_TRUE(c.error.is_ok());
  std::string joined;
  for (const auto& chunk : c.chunks) {
    joined += chunk;
    // Compares addresses to find the last chunk, the one that may end without a line feed.
    if (&chunk != &c.chunks.back()) {
      EXPECT_EQ(chunk.back(), '\n');
    }
  }
  // Equal text means that no byte was lost, repeated or moved at a chunk border.
  EXPECT_EQ(joined, text);
  ASSERT_GE(c.chunks.size(), 3u);
  EXPECT_EQ(c.chunks[0].substr(0, 31), text.substr(0, 31));
  // Up to the line limit, and not beyond.
  c = read_chunks(std::string(16, 'a') + "\n", 4, 16);
  // The limit does not count the line feed: 16 letters and a line feed pass with a limit of 16, 17
  // letters do not.
  EXPECT_TRUE(c.error.is_ok());
  EXPECT_EQ(c.chunks, (std::vector<std::string>{std::string(16, 'a') + "\n"}));
  c = read_chunks(std::string(17, 'a') + "\nb\n", 4, 16);
  ASSERT_FALSE(c.error.is_ok());
  // The message is a fixed text and names 1 GiB even though this call sets the limit to 16.
  EXPECT_EQ(c.error.message(), "evaluation dump line larger than 1 GiB");
  // A read error after the chunks already sent.
  c = read_chunks("ab\ncd\nef", 4, 16, true);
  ASSERT_FALSE(c.error.is_ok());
  EXPECT_EQ(c.error.message(), "Input/output error");
  // The unfinished "ef" is dropped on a read error, whereas a normal end of input would send it.
  EXPECT_EQ(c.chunks, (std::vector<std::string>{"ab\n", "cd\n"}));
  // Empty input gives no chunk at all, not one empty chunk.
  EXPECT_TRUE(read_chunks("", 4, 16).chunks.empty());
}

TEST(EvalDumpLoad, DeeperWinsAnywhereEarlierWinsTies) {
  const std::string a = line(kS0, R"([{"pvs":[{"cp":1,"line":"e2e4"}],"depth":30}])");
  const std::string b = line(kS0, R"([{"pvs":[{"cp":2,"line":"e2e4"}],"depth":36}])");
  const std::string c = line(kS0, R"([{"pvs":[{"cp":3,"line":"e2e4"}],"depth":36,"knodes":99999}])");
  const std::string filler = line(kE4, R"([{"pvs":[{"cp":9}],"depth":1}])");
  std::string text;
  for (int i = 0; i < 40; ++i) text += filler + "\n";
  text += a + "\n";
  for (int i = 0; i < 40; ++i) text += filler + "\n";
  text += b + "\n";
  for (int i = 0; i < 40; ++i) text += filler + "\n";
  // The last line has no line feed and must still be counted: 3 * 40 fillers and 4 wanted lines
  // make 124.
  text += c + "\n" + a;
  const WantedKeys wanted = want({kS0});
  // A target of 64 is shorter than a single line here, so the growing path runs too. The result
  // must not depend on the chunk size or the number of workers.
  for (size_t chunk : {size_t{64}, size_t{1000}, kEvalChunkSize}) {
    for (size_t workers : {size_t{1}, size_t{3}}) {
      SCOPED_TRACE(std::to_string(chunk) + "/" + std::to_string(workers));
      StringInput in(text, 300);
      std::atomic<uint64_t> counter{0};
      auto r = load_eval_map(in, wanted, workers, counter, chunk);
      ASSERT_TRUE(r.is_ok());
      const EvalLoad& load = *r;
      EXPECT_EQ(load.dump_lines, 124u);
      EXPECT_EQ(load.matched_lines, 4u);
      EXPECT_EQ(load.parse_fail, 0u);
      EXPECT_EQ(counter.load(), 124u);
      ASSERT_EQ(load.map.size(), 1u);
      // Depth 36 beats the depth 30 lines before and after it. The other line of depth 36 comes
      // later and loses, as knodes are not compared between lines.
      EXPECT_EQ(load.map.at(key_of(kS0)).best, 2);
    }
  }
}

TEST(EvalDumpLoad, ReadErrorIsReturned) {
  // The line is complete but has no evaluations, so on its own it would only raise parse_fail. The
  // read error behind it must fail the whole load instead.
  StringInput in(line(kS0, "[]") + "\n", 4, true);
  std::atomic<uint64_t> counter{0};
  auto r = load_eval_map(in, want({kS0}), 2, counter, 16);
  ASSERT_EQ(r.status().code(), StatusCode::input_error);
  EXPECT_EQ(r.status().message(), "Input/output error");
}

TEST(EvalDumpLoad, HandMadeDumpSameInEveryChunking) {
  const std::string path = std::string(TAVRIK_SOURCE_DIR) + "/tests/data/evals/dump.jsonl";
  const std::string text = test::read_file(path);
  const WantedKeys wanted = want({kS0, kE4});
  std::optional<EvalLoad> first;
  // With a target of 1 byte the reader has to grow its buffer before it can send anything.
  for (size_t chunk : {size_t{1}, size_t{100}, size_t{1000}, kEvalChunkSize}) {
    StringInput in(text, 77);
    std::atomic<uint64_t> counter{0};
    auto r = load_eval_map(in, wanted, 4, counter, chunk);
    ASSERT_TRUE(r.is_ok());
    EvalLoad load = std::move(r).value();
    EXPECT_EQ(load.dump_lines, 18u);
    // 1.e4 and the start position twice; bad lines fail whether wanted or not when the
    // check fails before the position is known, else only when wanted.
    EXPECT_EQ(load.matched_lines, 3u);
    EXPECT_EQ(load.parse_fail, 4u);
    EXPECT_EQ(load.map.at(key_of(kS0)).depth, 30);
    EXPECT_EQ(*load.map.at(key_of(kS0)).score_of(code_of("e2e4")), 30);
    EXPECT_EQ(load.map.at(key_of(kE4)).best, 20);
  }
}

}  // namespace
}  // namespace tavrik

namespace tavrik {
namespace {

TEST(EvalDumpLoad, AWorkerCountBeyondMemoryFailsLikeAnUnstartableThread) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's operator new reports, not throws";
  // Even at one byte per worker, 2^50 workers would need a pebibyte. The failed allocation has to
  // come back as a status, not leave load_eval_map() as an exception.
  for (const size_t workers : {std::numeric_limits<size_t>::max(), size_t{1} << 50}) {
    StringInput in("", 4);
    std::atomic<uint64_t> counter{0};
    const Result<EvalLoad> r = load_eval_map(in, want({}), workers, counter, 16);
    EXPECT_EQ(r.status().code(), StatusCode::internal_error);
    EXPECT_EQ(r.status().message(), "failed to spawn thread");
  }
}

}  // namespace
}  // namespace tavrik
