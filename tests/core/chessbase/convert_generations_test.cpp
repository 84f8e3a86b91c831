// Games of both ChessBase generations, written by the test-side writers, read by the real
// readers and converted: the columns and tags their files carry, annotations on the moves
// they belong to, truncation against the index's move count, and the records that are
// not imported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chessbase/classic/chessbase_database.h"
#include "chessbase/convert/convert_game.h"
#include "chessbase/twocb/twocb_database.h"
#include "support/chessbase/cba_writer.h"
#include "support/chessbase/classic_database_writer.h"
#include "support/chessbase/classic_game_writer.h"
#include "support/chessbase/entity_file_writer.h"
#include "support/chessbase/guiding_text_writer.h"
#include "support/chessbase/twocb_bytes.h"
#include "support/chessbase/twocb_files.h"
#include "support/chessbase/twocb_stream_writer.h"

namespace tavrik::chessbase {
namespace {

using TagList = std::vector<std::pair<std::string, std::string>>;

void convert_all(CbImportState& state, const ChessbaseSource& source) {
  for (uint64_t i = 0; i < source.game_count(); ++i) {
    const CbGameHeader h = source.game_header(i);
    if (h.kind == CbRecordKind::game) convert_chessbase_game(state, source, i, h);
  }
}

std::string annotation_text(const AnnotationRow& a) {
  std::string s = std::to_string(a.game_id) + "/" + std::to_string(a.move_id) + ": ";
  s.append(a.starting_comment.value_or("-")).append(" | ").append(a.comment.value_or("-")).append(" |");
  if (a.nags) {
    for (uint8_t n : *a.nags) {
      s += ' ';
      s += std::to_string(n);
    }
  }
  return s;
}

std::vector<std::string> annotation_texts(const CbImportState& state) {
  std::vector<std::string> out;
  for (const AnnotationRow a : state.annotation_rows) out.push_back(annotation_text(a));
  return out;
}

TEST(ConvertClassic, DatabaseGamesBecomeRows) {
  using namespace test_support;
  CbaWriter cba;
  const uint32_t notes = cba.add({
      {kCbaGameStart, 2, cba_text_payload('*', "Opening words")},
      {kCbaGameStart, 3, {1}},
      {0, 3, {4, 1}},                                   // e2e4
      {2, 4, {2, 36, 7, 22}},                           // g1f3: green e4, blue c6
      {3, 130, cba_text_payload(0, "instead")},         // before c7c5
  });

  ClassicDatabaseWriter db;
  const auto first = cbg_game_record(game_items("e2e4 e7e5 ( c7c5 ) g1f3"), CbgWriteOptions{});
  ASSERT_TRUE(first);
  CbhEntry e;
  e.cba_offset = notes;
  e.white = 0;
  e.black = 1;
  e.tournament = 0;
  e.annotator = 1;  // 0 is none
  e.packed_date = 2008 << 9 | 10 << 5 | 14;
  e.result = 1;
  e.round = 2;
  e.subround = 1;
  e.white_elo = 2783;
  e.eco = 128 * (2 * 100 + 42 + 1);  // C42
  e.medals = 1 << 2;
  e.recorded_moves = 40;  // the file holds only 3 plies
  db.add(e, *first, CbjEntry{.white_team = 0, .black_team = 5, .game_id = 4242, .updated = 0});

  CbhEntry text_entry;
  text_entry.text_tournament = 0;
  db.add(text_entry, guiding_text_record(1, {{'*', text_bytes("Intro")}}, {{'*', text_bytes("Body"), {}}}));

  // A record in an encoding that does not exist.
  CbhEntry cut;
  cut.white = 1;
  db.add(cut, std::vector<uint8_t>{0x3F, 0x00, 0x00, 0x05, 0x12});

  const auto mate = cbg_game_record(game_items("f2f3 e7e5 g2g4 d8h4"), CbgWriteOptions{});
  ASSERT_TRUE(mate);
  CbhEntry m;
  m.result = 0;
  m.recorded_moves = 2;
  m.white = 1;
  m.black = 0;
  m.tournament = 7;  // past the file
  db.add(m, *mate);

  EntityFileWriter players(58);
  players.put_text(players.add(), 0, "Kramnik");
  players.put_text(0, 30, "Vladimir");
  players.put_text(players.add(), 0, "Anand");
  EntityFileWriter tournaments(99);
  const uint32_t t = tournaments.add();
  tournaments.put_text(t, 0, "WCh");
  tournaments.put_text(t, 40, "Bonn");
  tournaments.put_le_u32(t, 70, 2008 << 9 | 10 << 5);
  tournaments.put_u8(t, 74, 2);     // match
  tournaments.put_u8(t, 75, 0);
  tournaments.put_u8(t, 76, 53);    // GER
  tournaments.put_u8(t, 78, 21);
  tournaments.put_u8(t, 80, 12);
  EntityFileWriter annotators(62);
  annotators.add();
  annotators.put_text(annotators.add(), 0, " Huebner,Robert ");
  EntityFileWriter teams(63);
  teams.put_text(teams.add(), 0, "Russia");
  teams.put_u8(0, 54, 121);

  const std::vector<uint8_t> cbh = db.cbh(), cbg = db.cbg(), cbj = db.cbj();
  const std::vector<uint8_t> cbp = players.bytes(), cbt = tournaments.bytes(),
                             cbc = annotators.bytes(), cbe = teams.bytes();
  const ChessbaseDatabase source(ClassicFiles{cbh, cbg, cba.bytes(), cbj},
                                 EntityMaps{.player = cbp, .tournament = cbt, .annotator = cbc, .team = cbe});
  ASSERT_EQ(source.game_count(), 4u);

  CbImportState state(20);
  convert_all(state, source);
  // A text handed to the converter (the loop never does) is passed over without a trace.
  convert_chessbase_game(state, source, 1, source.game_header(1));

  EXPECT_EQ(state.games, 2u);
  EXPECT_EQ(state.errors, 1u);
  EXPECT_EQ(state.truncated, 1u);
  EXPECT_EQ(state.moves, 8u);
  ASSERT_EQ(state.stderr_lines.size(), 1u);
  EXPECT_TRUE(state.stderr_lines[0].starts_with("game 2: decode error at cbg_offset ")) << state.stderr_lines[0];
  EXPECT_TRUE(state.stderr_lines[0].ends_with(" [Anand vs Kramnik, Vladimir (WCh)]")) << state.stderr_lines[0];
  ASSERT_EQ(state.issues.size(), 2u);
  EXPECT_EQ(state.issues[0].issue_class, "ply_short");
  EXPECT_EQ(state.issues[0].message, "decoded 3 plies, ChessBase recorded 40 moves");
  EXPECT_EQ(state.issues[0].desc, "Kramnik, Vladimir vs Anand (WCh, 2008.10.14)");
  EXPECT_EQ(state.issues[0].game, 1u);
  EXPECT_EQ(state.issues[0].offset, source.game_header(0).data_offset);
  EXPECT_EQ(state.issues[1].issue_class, "decode");
  EXPECT_EQ(state.issues[1].action, "dropped");
  EXPECT_EQ(state.issues[1].game, 2u);

  ASSERT_EQ(state.game_rows.size(), 2u);
  const GameRow& a = state.game_rows[0];
  EXPECT_EQ(a.game_id, 21);
  EXPECT_EQ(a.white, "Kramnik, Vladimir");
  EXPECT_EQ(a.black, "Anand");
  EXPECT_EQ(a.event, "WCh");
  EXPECT_EQ(a.site, "Bonn");
  EXPECT_EQ(a.date, 20081014u);
  EXPECT_EQ(a.round, "2.1");
  EXPECT_EQ(a.result, GameResult::kDraw);
  EXPECT_EQ(a.white_elo, 2783);
  EXPECT_EQ(a.black_elo, std::nullopt);
  EXPECT_EQ(a.eco, "C42");
  EXPECT_EQ(a.annotator, "Huebner, Robert");
  EXPECT_EQ(a.move_count, 3);
  EXPECT_EQ(a.starting_fen, std::nullopt);
  ASSERT_TRUE(a.headers);
  EXPECT_EQ(*a.headers, (TagList{{"EventDate", "2008.10.??"},
                                 {"EventType", "match"},
                                 {"EventRounds", "12"},
                                 {"EventCountry", "GER"},
                                 {"EventCategory", "21"},
                                 {"WhiteTeam", "Russia"},
                                 {"WhiteTeamCountry", "RUS"},
                                 {"GameId", "4242"},
                                 {"Keywords", "model"}}));

  const GameRow& b = state.game_rows[1];
  EXPECT_EQ(b.game_id, 22);
  EXPECT_EQ(b.result, GameResult::kBlackMates);
  EXPECT_EQ(b.move_count, 4);
  EXPECT_EQ(b.headers, std::nullopt);
  EXPECT_EQ(b.event, std::nullopt);

  // Ids: e4 0, e5 1, c5 2, variation end 3, Nf3 4, main line end 5.
  EXPECT_EQ(annotation_texts(state),
            (std::vector<std::string>{"21/0: Opening words | - | 4 1", "21/2: instead | - |",
                                      "21/4: - | [%csl Ge4,Bc6] |"}));
}

TEST(ConvertTwoCb, DatabaseGamesBecomeRows) {
  using namespace test_support::twocb;
  chess::Board b = chess::Board::startpos();
  const std::vector<test_support::GameItem> items = test_support::game_items("e2e4 e7e5 g1f3");
  std::vector<uint16_t> words = standard_start();
  for (uint16_t w : stream_words(items, b)) words.push_back(w);
  Bytes games(5, 0xEE);
  const uint64_t game_at = games.size();
  put_bytes(games, frame(words_to_bytes(words)));
  const uint64_t bad_at = games.size();
  put_bytes(games, frame(words_to_bytes(std::vector<uint16_t>{7, 7})));

  Bytes annotations(3, 0);
  const uint64_t ann_at = annotations.size();
  put_bytes(annotations, annotation_record({{-1, {text_item(false, '*', "Start"), clock_item(true, 540000)}},
                                            {0, {symbols_item(1, 0, 0)}},
                                            {2, {text_item(false, '*', "Develops"), eval_item(25, 0, 18)}}}));

  const std::vector<LidTable> tables = {{64, {lid_person("Carlsen", "Magnus"), lid_person("Caruana", "Fabiano")}},
                                        {64, {lid_two_strings("London", "Olympia")}},
                                        {64, {lid_two_strings("Mega", "")}},
                                        {8, {}},
                                        {32, {lid_team("Norway", 108)}},
                                        {64, {}}};
  const Bytes names = lid_file(tables);

  IndexRecord g;
  g.kind = 1;
  g.data_offset = game_at;
  g.annotations = ann_at;
  g.white = 0;
  g.black = 1;
  g.tournament = 0;
  g.result = 2;
  g.round = 12;
  g.white_elo = 2835;
  g.black_elo = 2832;
  g.recorded_moves = 2;
  g.game_id = 99;
  IndexRecord bad = g;
  bad.data_offset = bad_at;
  bad.annotations = 0;
  bad.recorded_moves = 0;
  IndexRecord short_game = g;
  short_game.annotations = 0;
  short_game.recorded_moves = 3;
  const Bytes index = index_file(2, 200, {g, bad, short_game});

  const TwoCbDatabase source(TwoCbFiles{index, games, annotations, names});
  ASSERT_EQ(source.game_count(), 3u);
  CbImportState state;
  convert_all(state, source);

  EXPECT_EQ(state.games, 2u);
  EXPECT_EQ(state.errors, 1u);
  EXPECT_EQ(state.truncated, 1u);
  EXPECT_EQ(state.moves, 6u);
  ASSERT_EQ(state.stderr_lines.size(), 1u);
  EXPECT_TRUE(state.stderr_lines[0].starts_with("game 2: decode error at cbg_offset " + std::to_string(bad_at) + ": "))
      << state.stderr_lines[0];
  ASSERT_EQ(state.issues.size(), 2u);
  EXPECT_EQ(state.issues[0].issue_class, "decode");
  EXPECT_EQ(state.issues[1].issue_class, "ply_short");
  EXPECT_EQ(state.issues[1].game, 3u);
  EXPECT_EQ(state.issues[1].message, "decoded 3 plies, ChessBase recorded 3 moves");

  ASSERT_EQ(state.game_rows.size(), 2u);
  const GameRow& r = state.game_rows[0];
  EXPECT_EQ(r.game_id, 1);
  EXPECT_EQ(r.white, "Carlsen, Magnus");
  EXPECT_EQ(r.black, "Caruana, Fabiano");
  EXPECT_EQ(r.round, "12");
  EXPECT_EQ(r.result, GameResult::kWhiteWins);
  EXPECT_EQ(r.white_elo, 2835);
  EXPECT_EQ(r.move_count, 3);
  EXPECT_EQ(r.event, "Olympia");
  EXPECT_EQ(r.site, "London");
  ASSERT_TRUE(r.headers);
  EXPECT_EQ(*r.headers, (TagList{{"SourceTitle", "Mega"},
                                 {"WhiteTeam", "Norway"},
                                 {"BlackTeam", "Norway"},
                                 {"WhiteTeamCountry", "NOR"},
                                 {"BlackTeamCountry", "NOR"},
                                 {"GameId", "99"},
                                 {"WhiteClock", "1:30:00"}}));
  EXPECT_EQ(state.game_rows[1].game_id, 2);  // the record dropped undecoded used no id

  EXPECT_EQ(annotation_texts(state),
            (std::vector<std::string>{"1/0: Start | - | 1", "1/2: - | Develops [%eval 0.25,18] |"}));
}

}  // namespace
}  // namespace tavrik::chessbase
