/*
 * Covers turning typed comment commands into PGN comment text, the text helpers around them, and
 * the numbered SAN line built from coordinate moves. Commands with nothing to say produce no text,
 * and the rest are joined by one blank. The helpers that clean whole strings hand the input's own
 * buffer back when there is nothing to change. The last test plays moves from a given board and
 * expects either the complete line or no value.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "notation/pgn_command.h"
#include "notation_test_util.h"

namespace tavrik {
namespace {

using C = PgnCommand;

struct RenderCase {
  std::vector<PgnCommand> commands;
  std::string text;
};

TEST(PgnCommand, RenderTable) {
  // Squares count from a1 = 0 along the ranks, so 28 = 3 * 8 + 4 is e4. Clock 3725 is 1 * 3600 + 2
  // * 60 + 5, shown as 1:02:05. A mate score wins over centipawns, a depth alone prints nothing,
  // and of the critical values here only 1 to 3 have a name. Link values are escaped; keywords and
  // plain text go out as they are.
  const RenderCase cases[] = {
      {{}, ""},
      {{C::Squares{}, C::Arrows{}, C::Eval{.depth = 12}, C::Critical{0}, C::Critical{4},
        C::Text{}, C::Keywords{}},
       ""},
      {{C::Diagram{}, C::Clock{3725}}, "[%diag] [%clk 1:02:05]"},
      {{C::Squares{{{0, 24}, {2, 33}}}}, "[%csl Ga4,Rb5]"},
      {{C::Squares{{{1, 0}, {3, 63}, {4, 7}, {5, 56}}}}, "[%csl Ya1,Oh8,Bh1,Ca8]"},
      {{C::Arrows{{{0, 12, 28}}}}, "[%cal Ge2e4]"},
      {{C::Arrows{{{2, 12, 28}, {5, 6, 21}}}}, "[%cal Re2e4,Cg1f3]"},
      {{C::Eval{.centipawns = 50, .mate = 3}}, "[%eval #3]"},
      {{C::Eval{.mate = -2, .depth = 30}}, "[%eval #-2,30]"},
      {{C::Eval{.centipawns = -35, .depth = 20}}, "[%eval -0.35,20]"},
      {{C::Eval{.centipawns = 7}}, "[%eval 0.07]"},
      {{C::Eval{.centipawns = 120}}, "[%eval 1.20]"},
      {{C::Eval{.centipawns = 0}}, "[%eval 0.00]"},
      {{C::Eval{.centipawns = -100}}, "[%eval -1.00]"},
      // The smallest 32-bit value has no 32-bit magnitude.
      {{C::Eval{.centipawns = INT32_MIN}}, "[%eval -21474836.48]"},
      {{C::Eval{.centipawns = INT32_MAX}}, "[%eval 21474836.47]"},
      {{C::Eval{.mate = INT32_MIN}}, "[%eval #-2147483648]"},
      {{C::Emt{300}}, "[%emt 0:05:00]"},
      {{C::Clock{43207}}, "[%clk 12:00:07]"},
      {{C::Clock{360000}}, "[%clk 100:00:00]"},
      {{C::Clock{0}}, "[%clk 0:00:00]"},
      {{C::Clock{UINT32_MAX}}, "[%clk 1193046:28:15]"},
      {{C::PawnDiagram{}}, "[%diag pawn]"},
      {{C::DiagramPath{28}}, "[%diag path e4]"},
      {{C::Critical{1}, C::Critical{2}, C::Critical{3}},
       "[%crit opening] [%crit middlegame] [%crit endgame]"},
      {{C::Link{"http://x.org/a]b", ""}}, "[%link url=\"http://x.org/a\\5Db\"]"},
      {{C::Link{"u", "say \"hi\"\t{ok} [x] a\\b"}},
       "[%link url=\"u\" label=\"say \\\"hi\\\" \\7Bok\\7D \\5Bx\\5D a\\\\b\"]"},
      {{C::Link{"", ""}}, "[%link url=\"\"]"},
      {{C::Keywords{{"Sicilian", "a\"b]"}}}, "[%keyword Sicilian,a\"b]]"},
      {{C::Text{"plain {text}"}, C::Squares{}, C::Diagram{}}, "plain {text} [%diag]"},
  };
  for (const RenderCase& c : cases) EXPECT_EQ(render_commands(c.commands), c.text);
}

TEST(PgnCommand, NextCommandTextPassesOverSilentOnes) {
  // The first call uses up the empty text and the diagram, leaving two; the second passes over
  // Critical{9} and renders 61 seconds; the third finds nothing left.
  const std::vector<PgnCommand> list{C::Text{}, C::Diagram{}, C::Critical{9}, C::Emt{61}};
  std::span<const PgnCommand> rest(list);
  EXPECT_EQ(next_command_text(rest), "[%diag]");
  EXPECT_EQ(rest.size(), 2u);
  EXPECT_EQ(next_command_text(rest), "[%emt 0:01:01]");
  EXPECT_FALSE(next_command_text(rest));
  EXPECT_TRUE(rest.empty());
}

TEST(CommentText, BlankControlChars) {
  // Each control byte becomes one blank, so the length stays the same. The literal is split after
  // \x7F since the hex escape would otherwise take in the e.
  EXPECT_EQ(blank_control_chars(std::string("a\tb\nc\rd\x7F" "e\x01")), "a b c d e ");
  EXPECT_EQ(blank_control_chars(std::string("caf\xC3\xA9 \xC2\x85")), "caf\xC3\xA9 \xC2\x85");
  EXPECT_EQ(blank_control_chars(std::string()), "");
  // Without control characters the very same buffer comes back.
  std::string clean = "no control characters here, long enough to live on the heap";
  // A short string may sit inside the object and change address on a move, which would spoil the
  // pointer comparison.
  const char* data = clean.data();
  const std::string back = blank_control_chars(std::move(clean));
  EXPECT_EQ(back.data(), data);
  std::string scratch;
  const std::string_view view = "untouched";
  EXPECT_EQ(blank_control_chars(view, scratch).data(), view.data());
  EXPECT_EQ(blank_control_chars(std::string_view("x\ty"), scratch), "x y");
}

TEST(CommentText, EscapeAndAttributes) {
  EXPECT_EQ(escape_command_value(""), "");
  EXPECT_EQ(escape_command_value("a\tb"), "a b");
  // Quote and backslash get a backslash; brackets and braces become a backslash and their hex
  // code, such as 5D for ].
  EXPECT_EQ(escape_command_value("\"\\[]{}"), "\\\"\\\\\\5B\\5D\\7B\\7D");
  EXPECT_EQ(escape_command_value("Müller"), "Müller");

  std::string cmd = "[%game";
  push_command_attr(cmd, "white", "");
  EXPECT_EQ(cmd, "[%game");
  push_command_attr(cmd, "white", "Carlsen, M");
  push_command_attr(cmd, "event", "Ev\"nt]");
  EXPECT_EQ(cmd, "[%game white=\"Carlsen, M\" event=\"Ev\\\"nt\\5D\"");
  EXPECT_EQ(close_command(cmd, "1.e4 1-0"),
            "[%game white=\"Carlsen, M\" event=\"Ev\\\"nt\\5D\" 1.e4 1-0]");
  // The blank before the trailing text stays even when that text is empty.
  EXPECT_EQ(close_command("[%x", ""), "[%x ]");
}

TEST(CommentText, FormatPgnDate) {
  const std::pair<uint32_t, std::string_view> cases[] = {
      {0, ""},
      {20230517, "2023.05.17"},
      {20230000, "2023.??.??"},
      {20231200, "2023.12.??"},
      {20230005, "2023.??.05"},
      {9990101, "0999.01.01"},
      {101, "0000.01.01"},
      {UINT32_MAX, "429496.72.95"},
  };
  for (const auto& [date, text] : cases) EXPECT_EQ(format_pgn_date(date), text) << date;
}

TEST(CommentText, CollapseLineBreaks) {
  // A run of breaks with the spaces and tabs around it becomes two spaces; at either end of the
  // text it vanishes.
  EXPECT_EQ(collapse_line_breaks(std::string(" a \n\nb")), "a  b");
  EXPECT_EQ(collapse_line_breaks(std::string("one\r\ntwo\rthree\n")), "one  two  three");
  EXPECT_EQ(collapse_line_breaks(std::string("\t x \t\r\n \t")), "x");
  EXPECT_EQ(collapse_line_breaks(std::string("\n\n")), "");
  // Only spaces and tabs are trimmed.
  EXPECT_EQ(collapse_line_breaks(std::string("\va\n\xC2\xA0" "b")), "\va  \xC2\xA0" "b");
  // Without a break even the outer spaces stay, unlike the leading one in the first case above.
  std::string one_line = "  a single line keeps its spaces, and its buffer too  ";
  const char* data = one_line.data();
  const std::string back = collapse_line_breaks(std::move(one_line));
  EXPECT_EQ(back.data(), data);
  std::string scratch;
  const std::string_view view = "plain";
  EXPECT_EQ(collapse_line_breaks(view, scratch).data(), view.data());
  EXPECT_EQ(collapse_line_breaks(std::string_view("a\nb"), scratch), "a  b");
}

TEST(UciLine, NumberedSanLines) {
  struct Case {
    std::string_view fen;
    std::vector<std::string> moves;
    std::string_view trailing;
    std::optional<std::string> expected;
  };
  const std::string_view start = testing::kStartFen;
  // Black to move opens with 12..., and the number goes up after Black's move. One bad move voids
  // the whole line: e4e5 as third move gives no value, not the first two moves. Extra characters
  // are ignored, so a7a8nxyz promotes to a knight, while a7a8 without a piece fails.
  const Case cases[] = {
      {start, {"e2e4", "e7e5", "g1f3"}, "good", "1.e4 e5 2.Nf3 good"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 12", {"e7e5"}, "x",
       "12...e5 x"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 12", {"e7e5", "g1f3", "b8c6"},
       "*", "12...e5 13.Nf3 Nc6 *"},
      {start, {"f2f3", "e7e5", "g2g4", "d8h4"}, "0-1", "1.f3 e5 2.g4 Qh4# 0-1"},
      {start, {"e2e4", "f7f6", "d1h5"}, "", "1.e4 f6 2.Qh5+ "},
      {start, {}, "1-0", "1-0"},
      {start, {}, "", ""},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1", "e8c8"}, "*", "1.O-O O-O-O *"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1h1", "e8a8"}, "*", "1.O-O O-O-O *"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", {"e1g1"}, "*", std::nullopt},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", {"a7a8q"}, "*", "1.a8=Q+ *"},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", {"a7a8nxyz"}, "*", "1.a8=N *"},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", {"a7a8"}, "*", std::nullopt},
      {start, {"e2e4", "e7e5", "e4e5"}, "*", std::nullopt},
      {start, {"e2e"}, "*", std::nullopt},
      {start, {"e2e9"}, "*", std::nullopt},
      {start, {"i2e4"}, "*", std::nullopt},
      {start, {"e2e4x"}, "*", "1.e4 *"},
  };
  for (const Case& c : cases) {
    const chess::Board board = testing::board_of(c.fen);
    const chess::Board before = board;
    EXPECT_EQ(uci_line_to_san(board, c.moves, c.trailing), c.expected) << c.fen;
    EXPECT_TRUE(board == before);
  }
}

}  // namespace
}  // namespace tavrik
