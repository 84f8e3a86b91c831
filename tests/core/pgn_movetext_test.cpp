/*
 * Checks the walk over PGN movetext, which turns text into calls on a handler for moves, null
 * moves, NAGs, comments and variations. A recording handler writes the calls down as short words
 * in order, and the tests compare that list with the expected one. The helpers that read glyphs
 * and strip suffixes from a move are also tested alone. Two further tests feed the walker from a
 * sample file through the stream reader, and compare it on random tokens with the general token
 * reader.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pgn/glyphs.h"
#include "pgn/movetext.h"

namespace tavrik {
namespace {

std::string nag_event(int nag) {
  std::string e = "$";
  e += std::to_string(nag);
  return e;
}

// Writes every event as a short word: "e4@0" a move at depth 0, "--@1" a null move, "$5" a
// NAG, "(" and ")", "{text}" a comment and "^{text}" a starting comment.
struct Recorder : MovetextHandler {
  std::vector<std::string> events;
  bool comments = true;
  std::string fail_on;  // on_move reports failure for this SAN

  // The walker asks this to decide whether to report comments. When it says no, comments must
  // still be passed over correctly, since they may hold brackets or moves.
  bool wants_comments() const { return comments; }
  void on_begin_variation() { events.push_back("("); }
  void on_end_variation() { events.push_back(")"); }
  void on_comment(std::string_view text, bool starting) {
    events.push_back((starting ? "^{" : "{") + std::string(text) + "}");
  }
  void on_nag(uint8_t nag) { events.push_back(nag_event(nag)); }
  // Returning false ends the walk. The event is stored before the comparison, so the move that
  // fails is still the last one in the list.
  bool on_move(std::string_view san, uint32_t depth) {
    events.push_back(std::string(san) + "@" + std::to_string(depth));
    return san != fail_on;
  }
  void on_null_move(uint32_t depth) { events.push_back("--@" + std::to_string(depth)); }
};

using Events = std::vector<std::string>;

Events walk(std::string_view movetext, bool comments = true) {
  Recorder r;
  r.comments = comments;
  walk_movetext(movetext, r);
  return r.events;
}

struct WalkCase {
  std::string movetext;
  Events events;
};

// Depth is 0 on the main line and grows by one per open bracket. A comment counts as starting when
// no move has come before it at the start of the text, after "(" or after ")". A glyph or NAG
// needs a move before it in the same variation, so "($4 d5)" gives only the move. NAGs above 255
// are dropped.
TEST(PgnMovetext, EventsOfMessyMovetext) {
  const WalkCase cases[] = {
      {"1. e4 e5 2. Nf3", {"e4@0", "e5@0", "Nf3@0"}},
      {"1.e4 1...e5 12...Nf3 12.d4 ...c5", {"e4@0", "e5@0", "Nf3@0", "d4@0", "c5@0"}},
      {"1... 12... 1. 12 ... e4 *", {"e4@0"}},
      {"e4 1-0 0-1 1/2-1/2 * d4", {"e4@0", "d4@0"}},
      {"e4. 12e4", {"e4.@0", "12e4@0"}},  // trailing dot after a move, digits without a dot
      {"0-0 O-O 0-0-0 O-O-O", {"0-0@0", "O-O@0", "0-0-0@0", "O-O-O@0"}},
      // "0000" is a null move, not a move number: the next move stays with the right side.
      {"1. e4 0000 2. d4", {"e4@0", "--@0", "d4@0"}},
      {"-- Z0 pass null @@@@ 0000", {"--@0", "--@0", "--@0", "--@0", "--@0", "--@0"}},
      {"z0 PASS Null", {"z0@0", "PASS@0", "Null@0"}},
      {"{start} e4 {after} (e3 {in}) ({first in var} d4)",
       {"^{start}", "e4@0", "{after}", "(", "e3@1", "{in}", ")", "(", "^{first in var}", "d4@1", ")"}},
      {"e4 ({right after paren}d4) {after close} e5", {"e4@0", "(", "^{right after paren}", "d4@1", ")", "^{after close}", "e5@0"}},
      {"$1 e4 $300 $ 12 e5 ($4 d5) !! c5", {"e4@0", "e5@0", "(", "d5@1", ")", "c5@0"}},
      {"e4 $255 $0 $99999999999999999999999 $256 $00000000000000000007", {"e4@0", "$255", "$0", "$7"}},
      {"e4! e5 !! Nf3!?+- exd6e.p. exd6: exd6ep: e4!!? d4!?!", {
           "e4@0", "$1", "e5@0", "$3", "Nf3@0", "$5", "$18", "exd6@0", "exd6@0", "exd6@0", "e4@0", "$1", "$5",
           "d4@0", "$1", "$6"}},
      {"e4\u00B1 d5\u221E c4 \u2A72 Nf3+/=", {"e4@0", "$16", "d5@0", "$13", "c4@0", "$14", "Nf3@0", "$14"}},
      {"Qxf7# e8=Q+ Rxe1+- Nf3=", {"Qxf7#@0", "e8=Q+@0", "Rxe1@0", "$18", "Nf3@0", "$11"}},
      {"e4 ; line comment ) ( here\nd4", {"e4@0", "{line comment ) ( here}", "d4@0"}},
      {"e4 {spans\nlines} d4", {"e4@0", "{spans\nlines}", "d4@0"}},
      {"e4 {   } { \t\n } {\u00A0\u2003x\u3000} ;", {"e4@0", "{x}"}},
      {"e4 {never closed d4 e5", {"e4@0", "{never closed d4 e5}"}},
      {"e4 } d4 ) ) e5", {"e4@0", "d4@0", ")", ")", "e5@0"}},
      {"e4 ((d4 (c4)) e5)", {"e4@0", "(", "(", "d4@2", "(", "c4@3", ")", ")", "e5@1", ")"}},
      {"e4,d4\fe5", {"e4@0", "d4\fe5@0"}},  // FF is no separator
      {"e4 N\xE9 d4", {"e4@0", "d4@0"}},      // a Windows-1252 byte: token skipped
      {"e4 {Caf\xE9} d4", {"e4@0", "{Caf\u00E9}", "d4@0"}},
      {"! e4 ?? (?! d4)", {"e4@0", "$4", "(", "d4@1", ")"}},  // glyphs at the start are dropped
      {"--! e4", {"--@0", "$1", "e4@0"}},
      {"e4$1", {"e4$1@0"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(walk(c.movetext), c.events) << c.movetext;
}

TEST(PgnMovetext, VeryLongComment) {
  // 5 << 20 is 5 MiB. The comment must arrive as one event, and the 2 added below are the braces
  // the recorder puts around the text.
  const std::string body(5 << 20, 'x');
  const Events events = walk("e4 {" + body + "} e5");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].size(), body.size() + 2);
  EXPECT_EQ(events[2], "e5@0");
}

TEST(PgnMovetext, SkipsCommentsWhenNotWanted) {
  // The ";" comment ends at the line break, so the ")" on the next line closes the variation. The
  // stray byte in the second comment must not matter when comments are skipped.
  EXPECT_EQ(walk("{a} e4 {b\xE9} (d4 ; c\n) e5", false), (Events{"e4@0", "(", "d4@1", ")", "e5@0"}));
}

TEST(PgnMovetext, StopsWhenTheHandlerReportsFailure) {
  Recorder r;
  // The "!!" glued to the failing move would give $3. It is missing from the expected list because
  // nothing is reported once the handler has refused the move.
  r.fail_on = "Zz9";
  walk_movetext("1. e4 Zz9!! {c} (d4) $1 Nf3", r);
  EXPECT_EQ(r.events, (Events{"e4@0", "Zz9@0"}));
}

// An expected value of -1 stands for no NAG. Only a complete glyph counts: "+" and "#" are check
// and mate marks, and "!!!" is not cut down to a known glyph.
TEST(PgnGlyphs, NagFromGlyph) {
  const std::pair<const char*, int> table[] = {
      {"!", 1},       {"?", 2},       {"!!", 3},      {"??", 4},      {"!?", 5},  {"?!", 6},
      {"=", 11},      {"~", 13},      {"\u221E", 13}, {"\u2A72", 14}, {"+/=", 14}, {"\u2A71", 15},
      {"=/+", 15},    {"\u00B1", 16}, {"+/-", 16},    {"\u2213", 17}, {"-/+", 17}, {"+-", 18},
      {"-+", 19},     {"+", -1},      {"#", -1},      {"!!!", -1},    {"", -1},    {"N", -1},
  };
  for (const auto& [glyph, nag] : table) {
    const auto got = nag_from_glyph(glyph);
    EXPECT_EQ(got ? int{*got} : -1, nag) << glyph;
  }
}

TEST(PgnGlyphs, SuffixHelpers) {
  struct SplitCase {
    const char* text;
    const char* rest;
    int nag;
  };
  // The longest glyph at the end is taken, but something must remain before it: "!?" alone splits
  // into "!" and 2, and a lone "!" is left whole. One call removes one glyph, so "e4!!?" gives
  // "e4!" and 5; splitting again gives "e4" and 1, which is why the walker reports $1 before $5.
  const SplitCase splits[] = {
      {"e4!", "e4", 1},   {"e4!?", "e4", 5},  {"e4!!?", "e4!", 5}, {"Nf3+/=", "Nf3", 14},
      {"!?", "!", 2},   {"!", "!", -1},     {"e4", "e4", -1},    {"Rxe1+", "Rxe1+", -1},
      {"d5\u2213", "d5", 17}, {"\u00B1\u00B1", "\u00B1", 16},   {"e4+-", "e4", 18},
  };
  for (const auto& s : splits) {
    const auto [rest, nag] = split_glyph_suffix(s.text);
    EXPECT_EQ(rest, s.rest) << s.text;
    EXPECT_EQ(nag ? int{*nag} : -1, s.nag) << s.text;
  }
  // Colons are dropped on both sides of one en passant mark: "exd6::e.p.::" loses its last colons,
  // then the mark, then the colons before it. A second mark stays, and so does a mark with nothing
  // in front of it.
  const std::pair<const char*, const char*> strips[] = {
      {"exd6e.p.", "exd6"}, {"exd6ep", "exd6"}, {"exd6e.p", "exd6"}, {"exd6:", "exd6"},
      {"exd6::e.p.::", "exd6"}, {"e.p.", "e.p."}, {"ep", "ep"}, {"exd6e.p.e.p.", "exd6e.p."},
      {":::", ""}, {"e4", "e4"},
  };
  for (const auto& [text, stripped] : strips) EXPECT_EQ(strip_en_passant_suffix(text), stripped) << text;
}

}  // namespace
}  // namespace tavrik

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pgn/pgn_stream.h"

namespace tavrik {
namespace {

// Owns the file descriptor from construction to destruction. A failed open leaves it negative,
// which ok() reports and the destructor checks before closing.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const char* path) : fd_(::open(path, O_RDONLY)) {}
  ~FileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  ReadResult read(char* buf, size_t n) override {
    const ssize_t r = ::read(fd_, buf, n);
    // The error code is passed on unchanged, EINTR included; this source does not retry by itself.
    // A result of 0 is the end of the file and goes out as an empty read without error.
    if (r < 0) return {0, ReadError{errno, std::strerror(errno)}};
    return {static_cast<size_t>(r), std::nullopt};
  }

 private:
  int fd_;
};

// The sample collection read end to end: games, tags and the walk of the first game.
TEST(PgnMovetext, SampleCollection) {
  // The path is joined from adjacent string literals, so TAVRIK_SOURCE_DIR must be defined as a
  // string literal by the build.
  FileSource src(TAVRIK_SOURCE_DIR "/samples/classics.pgn");
  ASSERT_TRUE(src.ok());
  std::vector<std::vector<std::string>> walks;
  size_t with_result = 0;
  const auto err = read_pgn_stream(src, PgnStreamOptions{}, [&](const PgnGameText& g) {
    // Adds 1 for each Result tag. Together with the count of walks this shows 24 games with 24
    // such tags in total.
    for (const TagPair& t : g.tags) with_result += t.name == "Result";
    Recorder r;
    // The walk runs inside the callback, while the game's text is valid. The recorder copies what
    // it is given, so its events can be kept after the stream moves on.
    walk_movetext(g.movetext, r);
    walks.push_back(r.events);
  });
  ASSERT_FALSE(err.has_value());
  ASSERT_EQ(walks.size(), 24u);
  EXPECT_EQ(with_result, 24u);
  EXPECT_EQ(walks[0], (Events{"^{Legall's mate: the pinned knight is not pinned at all.}", "e4@0", "e5@0", "Nf3@0",
                              "d6@0", "Bc4@0", "Bg4@0", "Nc3@0", "g6@0", "$2", "Nxe5@0", "$1", "Bxd1@0", "$4", "(",
                              "dxe5@1", "Qxg4@1", "{White is a pawn up.}", ")", "Bxf7+@0", "Ke7@0", "Nd5#@0"}));
}

}  // namespace
}  // namespace tavrik

#include <random>

namespace tavrik {
namespace {

// The walker decides the commonest tokens inline; on any token it must agree with the
// general token reader.
TEST(PgnMovetext, InlineTokenPathsAgreeWithTheTokenReader) {
  // No blank, comma, bracket, brace or semicolon is in the set, so a generated string stays one
  // token. The last two bytes form U+00B1 when drawn in order; drawn apart they give broken UTF-8,
  // which both readers must treat alike.
  const std::string alphabet = "abcdehNBRQKOxpnZ0123456789.-+=#!?~:/@*\xC2\xB1";
  // The fixed seed gives the same tokens on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) {
    std::string token;
    const int len = 1 + static_cast<int>(rng() % 7);
    for (int k = 0; k < len; ++k) token.push_back(alphabet[rng() % alphabet.size()]);
    if (token[0] == '$') continue;

    Events expected;
    const MovetextToken tok = read_movetext_token(token);
    // The token's own kind decides the events: a move or null move comes first, followed by its
    // NAGs in order. A token of another kind, such as a move number or result, gives none, apart
    // from the glyph handled below.
    if (tok.kind == MovetextToken::Kind::kMove || tok.kind == MovetextToken::Kind::kNullMove) {
      expected.push_back(tok.kind == MovetextToken::Kind::kMove ? std::string(tok.san) + "@0" : "--@0");
      for (int k = 0; k < tok.nag_count; ++k) expected.push_back(nag_event(tok.nags[k]));
    }
    // After a first move, so that glyph tokens give their NAG too.
    Events got = walk("Nf3 " + token);
    // Removes the event of the leading Nf3, leaving what the token itself produced.
    got.erase(got.begin());
    if (tok.kind == MovetextToken::Kind::kGlyph) expected.push_back(nag_event(tok.nags[0]));
    ASSERT_EQ(got, expected) << token;
  }
}

}  // namespace
}  // namespace tavrik
