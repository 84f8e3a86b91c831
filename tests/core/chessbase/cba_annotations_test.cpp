#include "chessbase/classic/cba_annotations.h"

#include <gtest/gtest.h>

#include "chessbase/classic/quotation_moves.h"
#include "support/chessbase/cba_writer.h"
#include "support/chessbase/classic_game_writer.h"

namespace tavrik::chessbase {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CbaItem;
using test::CbaQuotation;
using test::CbaWriter;
using test::kCbaGameStart;

std::string rendered(const GameAnnotations& g, AnnotationKey key) {
  const auto it = g.by_move.find(key);
  return it == g.by_move.end() ? "<none>" : render_commands(it->second.commands);
}

std::optional<GameAnnotations> read_one(const std::vector<CbaItem>& items,
                                        std::optional<uint32_t> entries = std::nullopt) {
  CbaWriter w;
  const uint32_t offset = w.add(items, entries);
  return cba_game_annotations(w.bytes(), offset);
}

TEST(ChessbaseCbaAnnotations, LiteralRecord) {
  const Bytes cba = {
      0xAA,                                            // offset 0 is never a record
      0x00, 0x00, 0x00, 0x01, 0x00, 0x0E, 0x0E,        // record head
      0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,        // 4 entries: 3 items
      0xFF, 0xFF, 0xFF, 0x17, 0x00, 0x0A, 0x00, 0x01, 0x5F, 0x90,  // black clock, start
      0x00, 0x00, 0x00, 0x21, 0x00, 0x0C, 0x23, 0x00, 0x00, 0x00, 0x0A, 0x00,  // eval, move 0
      0x00, 0x00, 0x01, 0x82, 0x00, 0x0A, 0x00, 0x2A, 'H', 'i',  // text before move 1
  };
  const auto g = cba_game_annotations(cba, 1);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->black_clock, 900u);
  EXPECT_EQ(g->white_clock, std::nullopt);
  EXPECT_EQ(rendered(*g, 1), "[%eval 0.35,10]");
  EXPECT_EQ(g->by_move.at(2).starting_comment, "Hi");
  EXPECT_EQ(g->by_move.at(2).comment, std::nullopt);

  CbaWriter w;
  const uint32_t offset = w.add({{kCbaGameStart, 23, {0x00, 0x01, 0x5F, 0x90}},
                                 {0, 33, {0x23, 0x00, 0x00, 0x00, 0x0A, 0x00}},
                                 {1, 130, {0x00, 0x2A, 'H', 'i'}}});
  const Bytes written(w.bytes().begin() + offset, w.bytes().end());
  EXPECT_EQ(written, Bytes(cba.begin() + 1, cba.end()));
}

TEST(ChessbaseCbaAnnotations, RecordHeadDecidesWhetherAnythingIsRead) {
  const std::vector<CbaItem> items = {{0, 24, {2}}};
  EXPECT_TRUE(read_one(items));
  EXPECT_FALSE(read_one(items, 1));  // the head counts as one entry
  EXPECT_FALSE(read_one(items, 0));

  CbaWriter w;
  const uint32_t offset = w.add(items);
  EXPECT_FALSE(cba_game_annotations(w.bytes(), 0));
  Bytes bad_mark = w.bytes();
  bad_mark[offset + 5] = 0x0F;
  EXPECT_FALSE(cba_game_annotations(bad_mark, offset));
  Bytes short_head(w.bytes().begin(), w.bytes().begin() + offset + 13);
  EXPECT_FALSE(cba_game_annotations(short_head, offset));
  EXPECT_FALSE(cba_game_annotations(w.bytes(), w.bytes().size() + 100));
  EXPECT_FALSE(cba_game_annotations({}, 1));
}

TEST(ChessbaseCbaAnnotations, ItemsAtTheirKeys) {
  const auto g = read_one({
      {kCbaGameStart, 24, {1}},
      {0, 24, {2}},
      {41, 24, {3}},
  });
  ASSERT_TRUE(g);
  EXPECT_EQ(rendered(*g, 0), "[%crit opening]");
  EXPECT_EQ(rendered(*g, 1), "[%crit middlegame]");
  EXPECT_EQ(rendered(*g, 42), "[%crit endgame]");
}

TEST(ChessbaseCbaAnnotations, ItemTypes) {
  const auto g = read_one({
      {0, 2, test::cba_text_payload(0, "after")},
      {0, 2, {0x00}},                     // too short: skipped
      {0, 3, {0, 1, 18}},                 // symbols
      {0, 4, {2, 1, 4, 64}},              // squares: Ga1, Rh8
      {0, 5, {3, 13, 29}},                // arrow: Yb5d5
      {0, 7, {0, 5, 30}},                 // move time
      {0, 20, {}},                        // pawn structure
      {0, 21, {0, 36}},                   // piece path: e4
      {0, 22, {0x00, 0x00, 0x2E, 0xE0}},  // white clock at a move: 120 s
      {0, 28, test::cba_web_link_payload("http://a.b", "AB")},
      {0, 34, {0x00, 0x00, 0x00, 0x06}},  // medals: decisive, model
      {0, 99, {1, 2, 3}},                 // unknown type
  });
  ASSERT_TRUE(g);
  const MoveAnnotation& m = g->by_move.at(1);
  EXPECT_EQ(m.comment, "after");
  EXPECT_EQ(m.nags, (std::vector<uint8_t>{1, 18}));
  EXPECT_EQ(render_commands(m.commands),
            "[%csl Ga1,Rh8] [%cal Yb5d5] [%emt 0:05:30] [%diag pawn] [%diag path e4] "
            "[%clk 0:02:00] [%link url=\"http://a.b\" label=\"AB\"] [%keyword decisive,model]");
}

TEST(ChessbaseCbaAnnotations, WebLinks) {
  using test::cba_web_link_payload;
  Bytes no_label = cba_web_link_payload("u", "");
  no_label.pop_back();                          // no label length byte
  Bytes cut_label = cba_web_link_payload("u", "label");
  cut_label.pop_back();                         // label runs past the payload
  Bytes cut_url = {0, 0, 5, 'a', 'b'};          // URL runs past the payload
  const auto g = read_one({
      {0, 28, no_label},
      {1, 28, cut_label},
      {2, 28, cut_url},
      {3, 28, cba_web_link_payload("", "label")},  // empty URL: dropped
      {4, 28, cba_web_link_payload("\xA4"
                                   "f3", "x")},    // decoded with piece letters
  });
  ASSERT_TRUE(g);
  EXPECT_EQ(rendered(*g, 1), "[%link url=\"u\"]");
  EXPECT_EQ(rendered(*g, 2), "[%link url=\"u\"]");
  EXPECT_EQ(rendered(*g, 3), "<none>");
  EXPECT_EQ(rendered(*g, 4), "<none>");
  EXPECT_EQ(rendered(*g, 5), "[%link url=\"Nf3\" label=\"x\"]");
}

TEST(ChessbaseCbaAnnotations, TimeControlPeriodsWhileElevenBytesRemain) {
  const Bytes two = test::cba_time_control_payload({{720000, 0, 40}, {180000, 3000, 0}});
  Bytes twenty_one(two.begin(), two.begin() + 21);
  Bytes twenty_two = twenty_one;
  twenty_two.push_back(0);
  Bytes four =
      test::cba_time_control_payload({{6000, 0, 0}, {6000, 0, 0}, {6000, 0, 0}, {6000, 0, 0}});
  const auto one_period = read_one({{kCbaGameStart, 36, twenty_one}});
  ASSERT_TRUE(one_period);
  EXPECT_EQ(one_period->time_control, "40/7200");
  EXPECT_EQ(read_one({{kCbaGameStart, 36, twenty_two}})->time_control, "40/7200:1800+30");
  EXPECT_EQ(read_one({{kCbaGameStart, 36, four}})->time_control, "60:60:60");
  EXPECT_FALSE(read_one({{kCbaGameStart, 36, Bytes(10, 1)}}));
}

TEST(ChessbaseCbaAnnotations, ItemLengthBelowTheHeadAdvancesByTheHead) {
  // Lengths 0 and 5 claim less than the head itself; the reader steps over the head and
  // reads the next item instead of looping on the same bytes.
  const auto g = read_one({
      {0, 24, {}, 0},
      {0, 24, {}, 5},
      {1, 24, {3}},
  });
  ASSERT_TRUE(g);
  EXPECT_EQ(rendered(*g, 2), "[%crit endgame]");

  // A record that claims 2^24 - 1 entries over a file of zero-length heads ends with the
  // file, after one step per head.
  CbaWriter w;
  std::vector<CbaItem> heads(20000, CbaItem{0, 24, {}, 0});
  const uint32_t offset = w.add(heads, 0xFFFFFF);
  EXPECT_FALSE(cba_game_annotations(w.bytes(), offset));
}

TEST(ChessbaseCbaAnnotations, ItemRunningPastTheFileEndsTheRecord) {
  CbaWriter w;
  const uint32_t offset = w.add({{0, 24, {1}}, {1, 24, {2}}});
  Bytes cut = w.bytes();
  cut.pop_back();
  const auto g = cba_game_annotations(cut, offset);
  ASSERT_TRUE(g);
  EXPECT_EQ(rendered(*g, 1), "[%crit opening]");
  EXPECT_FALSE(g->by_move.contains(2));
}

TEST(ChessbaseCbaAnnotations, CommaNames) {
  EXPECT_EQ(normalize_comma_name("Alpha,Beta"), "Alpha, Beta");
  EXPECT_EQ(normalize_comma_name(",Beta"), "Beta");
  EXPECT_EQ(normalize_comma_name("Alpha,"), "Alpha");
  EXPECT_EQ(normalize_comma_name("  Alpha  ,  Beta, Jr "), "Alpha, Beta, Jr");
  EXPECT_EQ(normalize_comma_name("  Alpha "), "Alpha");
  EXPECT_EQ(normalize_comma_name(" , "), "");
}

TEST(ChessbaseCbaAnnotations, QuotationStrings) {
  const Bytes p = {3, 'a', 'b', 'c', 0, 2, 'x', 'y'};
  size_t pos = 0;
  EXPECT_EQ(read_quotation_string(p, pos), "abc");
  EXPECT_EQ(pos, 5u);
  // "xy" fits, its trailing byte does not.
  EXPECT_EQ(read_quotation_string(p, pos), std::nullopt);
  EXPECT_EQ(pos, 5u);
  size_t end = p.size();
  EXPECT_EQ(read_quotation_string(p, end), std::nullopt);
}

TEST(ChessbaseCbaAnnotations, QuotationMovesLiteral) {
  // e2e4, then e7e5 closing the main line, in the quotation substitution.
  const Bytes moves = {0xDF, 0x93, 0x13, 0xD8};
  const auto q = quotation_moves(std::nullopt, moves);
  ASSERT_TRUE(q.is_ok()) << q.status().message();
  EXPECT_EQ(q->moves, (std::vector<std::string>{"e2e4", "e7e5"}));
  EXPECT_EQ(q->fen, std::nullopt);
  EXPECT_EQ(test::quotation_move_bytes({"e2e4", "e7e5"}), moves);

  // A first word that opens a line: nothing of it is kept.
  const auto begin = quotation_moves(std::nullopt, Bytes{0xC8, 0x93});
  ASSERT_TRUE(begin.is_ok());
  EXPECT_TRUE(begin->moves.empty());
}

TEST(ChessbaseCbaAnnotations, QuotationMovesCastleAndPromoteFromASetup) {
  const auto board = chess::Board::from_fen("r3k2r/6P1/8/8/8/8/8/R3K2R w KQkq - 0 1",
                                            chess::CastlingMode::kStandard);
  ASSERT_TRUE(board.board);
  const Bytes setup = test::setup_block_bytes(*board.board);
  const Bytes moves = test::quotation_move_bytes({"e1g1", "e8c8", "g7h8n"});
  const auto q = quotation_moves(std::span<const uint8_t>(setup), moves);
  ASSERT_TRUE(q.is_ok()) << q.status().message();
  EXPECT_EQ(q->moves, (std::vector<std::string>{"e1g1", "e8c8", "g7h8n"}));
  EXPECT_EQ(q->fen, board.board->fen());
}

CbaQuotation sample_quotation() {
  CbaQuotation q;
  q.white = "Carlsen,Magnus";
  q.black = "Doe,";
  q.event = "Ev";
  q.site = "Si";
  q.white_elo = 2850;
  q.eco = (2 * 100 + 30 + 1) * 128;  // C30
  q.date = 2023u << 9 | 5u << 5 | 17u;
  q.round = 4;
  q.result = 2;
  q.moves = test::quotation_move_bytes({"e2e4", "e7e5", "f2f4"});
  return q;
}

TEST(ChessbaseCbaAnnotations, Quotation) {
  const auto g = read_one({{0, 19, test::cba_quotation_payload(sample_quotation())}});
  ASSERT_TRUE(g);
  EXPECT_EQ(rendered(*g, 1),
            "[%game white=\"Carlsen, Magnus\" black=\"Doe\" event=\"Ev\" site=\"Si\" "
            "date=\"2023.05.17\" round=\"4\" eco=\"C30\" whiteElo=\"2850\" "
            "1.e4 e5 2.f4 1-0]");

  // The item as decoded, before folding.
  const Bytes payload = test::cba_quotation_payload(sample_quotation());
  const auto item = decode_cba_item(19, payload);
  ASSERT_TRUE(item);
  const auto& q = std::get<GameQuotation>(item->value);
  EXPECT_EQ(q.black_elo, std::nullopt);
  EXPECT_EQ(q.result, 2);
  EXPECT_EQ(q.date, 20230517u);
}

// A quoted game with a setup block is replayed from that position, which its fen attribute
// names after the others.
TEST(ChessbaseCbaAnnotations, AQuotationFromItsOwnPositionKeepsItsMoves) {
  const auto board =
      chess::Board::from_fen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 30", chess::CastlingMode::kStandard);
  ASSERT_TRUE(board.board);
  CbaQuotation q;
  q.white = "Delta";
  q.black = "Eps";
  q.setup = test::setup_block_bytes(*board.board);
  q.moves = test::quotation_move_bytes({"e2e4", "e8d7"});
  const auto g = read_one({{0, 19, test::cba_quotation_payload(q)}});
  ASSERT_TRUE(g);
  EXPECT_EQ(rendered(*g, 1),
            "[%game white=\"Delta\" black=\"Eps\" fen=\"4k3/8/8/8/8/8/4P3/4K3 w - - 0 30\" "
            "30.e4 Kd7 *]");
}

TEST(ChessbaseCbaAnnotations, DamagedQuotationsAreDropped) {
  const Bytes good = test::cba_quotation_payload(sample_quotation());
  Bytes longer = good;
  longer.push_back(0);  // the length field now differs from the payload by one
  Bytes shorter = good;
  shorter.pop_back();

  // Strings that fit, then fewer than the 6 bytes of Elo and ECO, length field consistent.
  Bytes no_elo = {0, 0, 0, 0, 0, 0, 1, 'W', 0, 1, 'B', 0, 0x0A, 0xBB};
  no_elo[1] = static_cast<uint8_t>(no_elo.size());
  // A string longer than the payload.
  Bytes long_string = {0, 0, 0, 0, 0, 0, 200, 'W'};
  long_string[1] = static_cast<uint8_t>(long_string.size());
  // A setup flag without room for the block.
  Bytes no_setup = good;
  no_setup[5] = 0x40;
  // Fewer than 17 bytes after the site.
  CbaQuotation bare = sample_quotation();
  bare.moves.clear();
  Bytes short_tail = test::cba_quotation_payload(bare);
  short_tail.pop_back();
  short_tail[1] = static_cast<uint8_t>(short_tail.size());
  // Moves that do not decode: a setup block with an invalid piece.
  CbaQuotation bad_setup = sample_quotation();
  bad_setup.setup = Bytes(28, 0xFF);
  bad_setup.moves.clear();

  for (const Bytes& p : {longer, shorter, no_elo, long_string, no_setup, short_tail,
                         test::cba_quotation_payload(bad_setup), Bytes{0, 5, 0, 0, 0}}) {
    EXPECT_FALSE(decode_cba_item(19, p).has_value()) << p.size();
  }
  // The same bytes folded give no annotations at all.
  EXPECT_FALSE(read_one({{0, 19, no_elo}}));
}

}  // namespace
}  // namespace tavrik::chessbase
