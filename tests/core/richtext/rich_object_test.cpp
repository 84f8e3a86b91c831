/*
 * Checks how a group of typed binary records is decoded into one object and how that object then
 * reads as djot. Most tests build the record bytes with the support writers, send them through the
 * small helpers at the top and compare the resulting text; others look at the decoded value
 * directly. Two outcomes are kept apart throughout: a group that yields no object, and an object
 * that renders to nothing. Damaged and boundary input is tested beside the normal forms, along
 * with the ECO code and link url functions.
 */
#include "richtext/rich_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chessbase/game_codes.h"
#include "richtext/djot.h"
#include "richtext/link_url.h"
#include "richtext/render_object.h"
#include "support/chessbase/cba_writer.h"
#include "support/chessbase/classic_game_writer.h"
#include "support/richtext/style_blob_writer.h"

namespace tavrik::richtext {
namespace {

using test::Bytes;
using test::DiagramFields;
using test::GameFields;

// The pointers are taken once the vector is complete, so they stay valid during the call. The
// records are gone when callers use the result, so a RichObject must own whatever it keeps from
// them.
std::optional<RichObject> decode(std::vector<RichObjectRecord> records) {
  std::vector<const RichObjectRecord*> ptrs;
  for (const RichObjectRecord& r : records) ptrs.push_back(&r);
  return decode_object_group(ptrs);
}

// The middle value is the same for each record built here; only type and data vary.
RichObjectRecord rec(uint16_t type, Bytes data) { return {type, 1, std::move(data)}; }

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The object rendered as djot: a block alone, or the inline nodes as a paragraph.
std::string djot(const RichObject& o, const TextTournament& t = {},
                 const texts::AssetContext& a = {}) {
  // Rendering gives either a block, which can stand alone, or inline nodes, which need a paragraph
  // around them before render_djot can take them.
  RenderedObject r = render_object(o, t, a);
  if (auto* block = std::get_if<TextBlock>(&r)) return render_djot({*block});
  InlineList& inlines = std::get<InlineList>(r);
  // Checked before wrapping, so that an object with nothing to show gives "" and not the output of
  // an empty paragraph.
  if (inlines.empty()) return "";
  return render_djot({TextBlock{TextBlock::Paragraph{{}, std::move(inlines)}}});
}

std::string djot_of(std::vector<RichObjectRecord> records, const TextTournament& t = {}) {
  const std::optional<RichObject> o = decode(std::move(records));
  return o ? djot(*o, t) : "<none>";
}

// Default fields describe the starting position. The fen holds the piece placement alone, without
// side to move or castling rights.
TEST(RichObjectDiagram, StartPosition) {
  const auto o = decode({rec(9, test::diagram_data({}))});
  ASSERT_TRUE(o);
  const auto& d = std::get<RichObject::BoardDiagram>(o->value);
  EXPECT_EQ(d.fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
  EXPECT_FALSE(d.large);
  EXPECT_TRUE(d.squares.empty());
}

// Each square takes half a byte, so a board needs 32 bytes: 31 is refused, while a longer board of
// 40 is read and its surplus ignored. Types 9 and 17 are both read as diagrams.
TEST(RichObjectDiagram, BoardLength) {
  DiagramFields fields;
  fields.placement = "4k3/8/8/8/8/8/8/4K3";
  fields.board_length = 31;
  EXPECT_FALSE(decode({rec(17, test::diagram_data(fields))}));
  fields.board_length = 40;
  // Size 5 is the smallest value tested that makes a diagram large; the next test uses 4 and
  // expects no large class.
  fields.size = 5;
  const auto o = decode({rec(17, test::diagram_data(fields))});
  ASSERT_TRUE(o);
  EXPECT_EQ(std::get<RichObject::BoardDiagram>(o->value).fen, "4k3/8/8/8/8/8/8/4K3");
  EXPECT_TRUE(std::get<RichObject::BoardDiagram>(o->value).large);
  // The data must hold the whole board.
  Bytes cut = test::diagram_data(fields);
  // Two bytes precede the board, which is declared as 40 long, so 42 would be needed and 41 is one
  // short.
  cut.resize(41);
  EXPECT_FALSE(decode({rec(9, cut)}));
}

TEST(RichObjectDiagram, MarksAndArrows) {
  DiagramFields fields;
  fields.size = 4;
  fields.write_colours = true;
  // Index 12 is 8 * 1 + 4, file b and rank 5. The marks are set out of order here but come out in
  // square order: a1, b5, h8.
  fields.colours[12] = 8;  // b5
  fields.colours[0] = 1;   // a1
  fields.colours[63] = 3;  // h8
  fields.colours[1] = 4;   // marks nothing
  fields.colours[2] = 9;
  fields.write_arrows = true;
  // Each arrow is a colour, a from square and a to square. The second is dropped for its colour 5
  // and the third for square 64, one past h8; the valid arrow after them must still be read.
  fields.arrows = {{1, 33, 35}, {5, 0, 1}, {2, 64, 1}, {3, 6, 7}};  // e2e4; nothing; nothing; a7a8
  const auto o = decode({rec(9, test::diagram_data(fields))});
  ASSERT_TRUE(o);
  EXPECT_EQ(djot(*o), "{csl=\"Ga1 Ob5 Rh8\" cal=\"Ge2e4 Ra7a8\"}\n``` fen\nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\n```\n");
  // An arrow count beyond the data's arrows reads only those that fit.
  fields.arrows = {{1, 33, 35}, {2, 6, 7}};
  // The count claims five arrows while the data holds two whole ones and a single byte, so reading
  // must stop at the data's end without failing.
  fields.arrow_count = 5;
  Bytes data = test::diagram_data(fields);
  data.push_back(1);  // a third arrow cut after one byte
  const auto few = decode({rec(9, data)});
  ASSERT_TRUE(few);
  EXPECT_EQ(std::get<RichObject::BoardDiagram>(few->value).arrows.size(), 2u);
}

// Neither colours nor arrows are written. Their absence means no marks, and the size still counts.
TEST(RichObjectDiagram, DataEndingAfterTheSizeField) {
  DiagramFields fields;
  fields.size = 6;
  const auto o = decode({rec(9, test::diagram_data(fields))});
  ASSERT_TRUE(o);
  EXPECT_EQ(djot(*o), "{.large}\n``` fen\nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\n```\n");
}

TEST(RichObjectDiagram, InvalidPieceDecidesTheGroup) {
  DiagramFields fields;
  fields.placement = "X7/8/8/8/8/8/8/8";
  // The diagram rule wins over the picture record, and its failure gives nothing.
  EXPECT_FALSE(decode({rec(23, test::u16_string("7")), rec(9, test::diagram_data(fields))}));
  // The black flag without a piece (nibble 8) is an empty square.
  Bytes data = test::diagram_data({});
  // Past the two leading bytes each file takes four bytes, two ranks to a byte. File e is 4 and
  // rank 5 has index 4, so the byte is 2 + 16 + 2 = 20, and its high half is e5.
  data[2 + 4 * 4 + 2] = 0x80;  // e5
  const auto o = decode({rec(9, data)});
  ASSERT_TRUE(o);
  EXPECT_EQ(std::get<RichObject::BoardDiagram>(o->value).fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
}

TEST(RichObjectGame, Reference) {
  GameFields g;
  g.white = "Carlsen, M";
  g.black = "Nepo";
  g.event = "WCh";
  g.site = "Dubai";
  g.eco = 128 * (1 + 42) + 5;  // A42
  g.packed_date = 2021 * 512 + 12 * 32 + 3;
  g.round = 6;
  g.sub_round = 1;
  g.result = 2;
  g.ply = 272;
  EXPECT_EQ(
      djot_of({rec(2, test::game_data(g)), rec(26, test::label_data("Game 6", 3))}),
      "`[%game white=\"Carlsen, M\" black=\"Nepo\" event=\"WCh\" site=\"Dubai\" date=\"2021.12.03\" "
      "round=\"6\" subRound=\"1\" eco=\"A42\" ply=\"272\" label=\"Game 6\" 1-0]`{.chess}\n");
  // Zero numbers and empty strings leave their attributes out, but a result is still written: 7
  // gives "*".
  g.result = 7;
  g.round = 0;
  g.sub_round = 0;
  g.ply = 0;
  g.eco = 0;
  g.packed_date = 0;
  g.event.clear();
  EXPECT_EQ(djot_of({rec(2, test::game_data(g))}),
            "`[%game white=\"Carlsen, M\" black=\"Nepo\" site=\"Dubai\" *]`{.chess}\n");
}

// The values stand in quotes inside a bracketed command. A bare quote would end the value and a
// bare "]" the command, so the first gets a backslash and the second becomes \5D, its hex code.
TEST(RichObjectGame, CommandValuesAreEscaped) {
  GameFields g;
  g.white = "A]B";
  g.black = "\"q\"";
  EXPECT_EQ(djot_of({rec(2, test::game_data(g))}),
            "`[%game white=\"A\\5DB\" black=\"\\\"q\\\"\" 0-1]`{.chess}\n");
}

// Without players there is no game to refer to, so the label is shown as ordinary text with its
// djot markup escaped.
TEST(RichObjectGame, WithoutPlayers) {
  GameFields g;
  g.event = "Only an event";
  EXPECT_EQ(djot_of({rec(26, test::label_data("see *this*")), rec(2, test::game_data(g))}),
            "see \\*this\\*\n");
  EXPECT_EQ(djot_of({rec(2, test::game_data(g))}), "");
  // A type 26 record serves as the game record when there is no type 2.
  Bytes as_label = test::game_data(g);
  EXPECT_EQ(djot_of({rec(26, as_label)}), "");
}

TEST(RichObjectGame, Damage) {
  GameFields g;
  g.white = "W";
  g.black = "B";
  const Bytes good = test::game_data(g);
  // Tries each proper prefix, the empty one included, so a cut at whatever field must be refused.
  for (size_t n = 0; n < good.size(); ++n) {
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(decode({rec(2, cut)})) << n;
  }
  EXPECT_TRUE(decode({rec(2, good)}));
  // A setup flag needs the 28 setup bytes.
  Bytes flagged(20, 0);
  flagged[7] = 0x40;
  EXPECT_FALSE(decode({rec(2, flagged)}));
  // A quoted game whose moves end before they begin gives nothing.
  g.kind = 2;
  // Only a quotation reads its own moves, hence the change of kind before the end offset is set
  // too low.
  g.moves_end = 4;
  EXPECT_FALSE(decode({rec(2, test::game_data(g))}));
}

TEST(RichObjectGame, OversizedYearGivesNoDate) {
  GameFields g;
  g.white = "W";
  g.packed_date = 0xFFFFFFFF;  // year 8388607 does not fit a YYYYMMDD number
  const auto o = decode({rec(2, test::game_data(g))});
  ASSERT_TRUE(o);
  // Only the date is lost; the reference itself survives.
  EXPECT_EQ(std::get<RichObject::GameReference>(o->value).date, 0u);
  // The largest four-digit year still fits: 9999 * 10000 + 1 * 100 + 2 = 99990102.
  g.packed_date = 9999 * 512 + 1 * 32 + 2;
  EXPECT_EQ(std::get<RichObject::GameReference>(decode({rec(2, test::game_data(g))})->value).date,
            99990102u);
}

// Undecodable moves do not make the record fail. The object exists, shows its label if it has one
// and otherwise renders to nothing.
TEST(RichObjectGame, QuotedGameLabelWhenMovesDoNotDecode) {
  GameFields g;
  g.kind = 2;
  g.moves = {0xFF, 0xFF, 0xFF};  // not a whole move word
  EXPECT_EQ(djot_of({rec(2, test::game_data(g)), rec(26, test::label_data("Quoted"))}), "Quoted\n");
  EXPECT_EQ(djot_of({rec(2, test::game_data(g))}), "");
}

TEST(RichObjectGame, QuotedGameMoves) {
  GameFields g;
  g.kind = 2;
  g.moves = test::quotation_move_bytes({"e2e4", "e7e5"});
  EXPECT_EQ(djot_of({rec(2, test::game_data(g))}), "`[%game 1.e4 e5 *]`{.chess}\n");
  EXPECT_EQ(djot_of({rec(2, test::game_data(g)), rec(26, test::label_data("Open game"))}),
            "`[%game label=\"Open game\" 1.e4 e5 *]`{.chess}\n");
  // The players of a quoted game are not shown; its moves are.
  g.white = "W";
  // Castling is stored as the king's own move, e1g1, and must be written as O-O.
  g.moves = test::quotation_move_bytes({"g1f3", "g8f6", "g2g3", "g7g6", "f1g2", "f8g7", "e1g1"});
  EXPECT_EQ(djot_of({rec(2, test::game_data(g))}),
            "`[%game 1.Nf3 Nf6 2.g3 g6 3.Bg2 Bg7 4.O-O *]`{.chess}\n");
  // No move bytes at all: an empty line.
  g.moves.clear();
  EXPECT_EQ(djot_of({rec(2, test::game_data(g))}), "`[%game *]`{.chess}\n");
  // A line that opens with a variation marker has no moves: the label stands in.
  g.moves = test::quotation_move_bytes({"e2e4"}, true);
  EXPECT_EQ(djot_of({rec(2, test::game_data(g)), rec(26, test::label_data("L"))}), "L\n");
  // The moves end where the record says, even before the data's end.
  g.moves = test::quotation_move_bytes({"e2e4", "e7e5"});
  Bytes data = test::game_data(g);
  // Byte 3 belongs to the offset where the moves end. A move takes two bytes, so lowering it by 2
  // cuts off e7e5 and leaves e2e4.
  data[3] = static_cast<uint8_t>(data[3] - 2);
  EXPECT_EQ(djot_of({rec(2, data)}), "`[%game 1.e4 *]`{.chess}\n");
}

TEST(RichObjectGame, QuotedGameFromSetup) {
  const auto board = chess::Board::from_fen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", chess::CastlingMode::kStandard).board;
  ASSERT_TRUE(board);
  const Bytes block = test::setup_block_bytes(*board);
  GameFields g;
  g.kind = 2;
  g.setup.emplace();
  // The setup is a fixed array, so the block must not be longer than it. The quoted moves are then
  // played from this position, and the fen is written in front of them.
  std::copy(block.begin(), block.end(), g.setup->begin());
  g.moves = test::quotation_move_bytes({"e2e4"});
  EXPECT_EQ(djot_of({rec(2, test::game_data(g))}),
            "`[%game fen=\"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\" 1.e4 *]`{.chess}\n");
}

// The code divided by 128, less one, gives letter and number: 64127 / 128 is 500, so 499 is E99,
// and 201 gives 200, which is C00. Below 128 there is no code, and 64128 would be one past E99.
TEST(EcoCode, Bounds) {
  EXPECT_EQ(chessbase::format_eco_code(128), "A00");
  EXPECT_EQ(chessbase::format_eco_code(128 + 127), "A00");
  EXPECT_EQ(chessbase::format_eco_code(64127), "E99");
  EXPECT_EQ(chessbase::format_eco_code(128 * 201), "C00");
  EXPECT_FALSE(chessbase::format_eco_code(127));
  EXPECT_FALSE(chessbase::format_eco_code(64128));
  EXPECT_FALSE(chessbase::format_eco_code(0));
}

TEST(RichObjectLinks, Picture) {
  const auto number = [](std::string_view text) -> std::optional<uint32_t> {
    const auto o = decode({rec(23, test::u16_string(text))});
    if (!o) return std::nullopt;
    return std::get<RichObject::Picture>(o->value).number;
  };
  EXPECT_EQ(number(" 7 "), 7u);
  EXPECT_EQ(number("+7"), 7u);
  // Blanks around the number and a plus sign are accepted. This is the largest 32-bit value; one
  // more, tested below, is refused and does not wrap to 0.
  EXPECT_EQ(number("\t4294967295\r"), 4294967295u);
  EXPECT_FALSE(number("-7"));
  EXPECT_FALSE(number("+"));
  EXPECT_FALSE(number("-"));
  EXPECT_FALSE(number("7a"));
  EXPECT_FALSE(number(""));
  EXPECT_FALSE(number("4294967296"));
  EXPECT_FALSE(number("../7"));
  // The length prefix promises five characters but one follows.
  EXPECT_FALSE(decode({rec(23, {5, 0, '7'})}));
}

// Both strings must be present, though either may carry no text: an empty last name is left out of
// the query, a missing one fails the group. The label is trimmed while the query keeps the blanks
// as %20, and the byte FC becomes UTF-8 before it is percent-encoded.
TEST(RichObjectLinks, Player) {
  const Bytes ann = cat({test::u16_string("Ann"), test::u16_string("")});
  EXPECT_EQ(djot_of({rec(3, ann)}), "[Ann](kesvi:player?first=Ann)\n");
  const Bytes full = cat({test::u16_string(" J\xFCrgen"), test::u16_string("M\xFCller ")});
  EXPECT_EQ(djot_of({rec(3, full)}), "[J\u00FCrgen M\u00FCller](kesvi:player?first=%20J%C3%BCrgen&last=M%C3%BCller%20)\n");
  EXPECT_EQ(djot_of({rec(3, test::u16_string("Ann"))}), "<none>");
}

TEST(RichObjectLinks, TournamentBound) {
  const TextTournament none;
  TextTournament spring;
  spring.title = "Spring Open";
  spring.year = 2024;
  EXPECT_EQ(build_link_url("tournament", tournament_query(spring)), "kesvi:tournament?ev=Spring%20Open&year=2024");
  // An empty value drops its whole parameter, yet the question mark stays.
  EXPECT_EQ(build_link_url("x", {{"a", ""}}), "kesvi:x?");
  EXPECT_EQ(build_link_url("x", {{"v", "*,-./_~ +&=?%"}}), "kesvi:x?v=*,-./_~%20%2B%26%3D%3F%25");

  // With no tournament to point at, the link becomes plain text, here a fixed word because the
  // record has no label of its own.
  EXPECT_EQ(djot_of({rec(4, {})}, none), "Crosstable\n");
  EXPECT_EQ(djot_of({rec(4, {})}, spring),
            "[Spring Open](kesvi:tournament?ev=Spring%20Open&year=2024&view=crosstable)\n");
  // Four bytes come before the label, so the three-byte record further down cannot be read.
  const Bytes tournament = cat({{0, 0, 0, 0}, test::u16_string("Round 3")});
  EXPECT_EQ(djot_of({rec(11, tournament)}, none), "Round 3\n");
  EXPECT_EQ(djot_of({rec(11, tournament)}, spring), "[Round 3](kesvi:tournament?ev=Spring%20Open&year=2024)\n");
  EXPECT_EQ(djot_of({rec(11, {0, 0, 0})}, spring), "<none>");

  // The first string becomes the kind. The label comes after two more strings and two bytes; when
  // the data stops after the first string, that string serves as the label.
  const Bytes text_link = cat({test::u16_string("Intro"),
                               test::u16_string("a"),
                               test::u16_string("b"),
                               {9, 9},
                               test::u16_string("Opening notes")});
  EXPECT_EQ(djot_of({rec(25, text_link)}, none), "Opening notes\n");
  EXPECT_EQ(djot_of({rec(5, text_link)}, spring),
            "[Opening notes](kesvi:text?kind=Intro&ev=Spring%20Open&year=2024)\n");
  EXPECT_EQ(djot_of({rec(5, test::u16_string("Intro"))}, none), "Intro\n");

  // Eight bytes of flags follow the label. 0x81 sets bits 0 and 7 of the last one, which gives two
  // keywords joined by an unescaped comma.
  const Bytes keywords = cat({test::u16_string("Attack!"), Bytes(6, 0), {0x00, 0x81}});
  EXPECT_EQ(djot_of({rec(14, keywords)}, spring),
            "[Attack\\!](kesvi:search?keyword=best,attack&ev=Spring%20Open&year=2024)\n");
  EXPECT_EQ(djot_of({rec(14, keywords)}, none), "Attack\\!\n");
  // One flag byte fewer than above and no bit set: the link remains, without a keyword parameter.
  const Bytes no_bits = cat({test::u16_string("K"), Bytes(7, 0)});
  EXPECT_EQ(djot_of({rec(14, no_bits)}, spring), "[K](kesvi:search?ev=Spring%20Open&year=2024)\n");
}

// Type 12 holds the label and type 16 the url. The label "CB7.0 Link" and an empty label both give
// way to the url.
TEST(RichObjectLinks, Web) {
  EXPECT_EQ(
      djot_of({rec(12, test::u16_string("CB7.0 Link")), rec(16, test::u16_string("http://a.b/c"))}),
      "[http://a.b/c](http://a.b/c)\n");
  EXPECT_EQ(djot_of({rec(12, test::u16_string("")), rec(16, test::u16_string("u"))}), "[u](u)\n");
  EXPECT_EQ(djot_of({rec(12, test::u16_string("site")), rec(16, test::u16_string("http://x"))}),
            "[site](http://x)\n");
  // Without a url record, a label that starts with "http" links to itself. The blank is encoded in
  // the target only, and a label starting with "www" stays text.
  EXPECT_EQ(djot_of({rec(12, test::u16_string("https://e.org/a b"))}),
            "[https://e.org/a b](https://e.org/a%20b)\n");
  EXPECT_EQ(djot_of({rec(12, test::u16_string("www.e.org"))}), "www.e.org\n");
  EXPECT_EQ(djot_of({rec(12, test::u16_string("http"))}), "[http](http)\n");
  // An unreadable url record counts as none.
  EXPECT_EQ(djot_of({rec(12, test::u16_string("plain")), rec(16, {9})}), "plain\n");
  // A present but empty url is a link to nothing.
  EXPECT_EQ(djot_of({rec(12, test::u16_string("t")), rec(16, test::u16_string(""))}), "[t]()\n");
}

TEST(RichObjectLinks, BreaksAndOrder) {
  EXPECT_EQ(djot_of({rec(15, {})}), "***\n");
  // A url record needs a label record beside it, and an unknown type gives no object.
  EXPECT_EQ(djot_of({rec(16, test::u16_string("u"))}), "<none>");
  EXPECT_EQ(djot_of({rec(99, {})}), "<none>");
  // A picture record decides before a player record.
  EXPECT_EQ(djot_of({rec(3, cat({test::u16_string("A"), test::u16_string("B")})),
                     rec(23, test::u16_string("x"))}),
            "<none>");
}

}  // namespace
}  // namespace tavrik::richtext
