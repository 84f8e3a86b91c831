// Small databases of both ChessBase generations, written by the test-side writers, for the
// converter's tests: games with names, tournament and team entries, annotations, a guiding
// text, a record that does not decode and a game shorter than its index entry says.
#pragma once

#include <cstdint>
#include <vector>

#include "chessbase/classic/chessbase_database.h"
#include "chessbase/twocb/twocb_database.h"
#include "support/chessbase/cba_writer.h"
#include "support/chessbase/classic_database_writer.h"
#include "support/chessbase/classic_game_writer.h"
#include "support/chessbase/entity_file_writer.h"
#include "support/chessbase/guiding_text_writer.h"
#include "support/chessbase/twocb_bytes.h"
#include "support/chessbase/twocb_files.h"
#include "support/chessbase/twocb_stream_writer.h"

namespace tavrik::chessbase::convert_test {

using Bytes = std::vector<uint8_t>;

// Records: 0 a truncated, annotated game; 1 a guiding text; 2 a game in an encoding that
// does not exist; 3 a game ending in mate.
struct ClassicFixture {
  Bytes cbh, cbg, cba, cbj, cbp, cbt, cbc, cbe;
  ChessbaseDatabase source() const {
    return ChessbaseDatabase(ClassicFiles{cbh, cbg, cba, cbj},
                             EntityMaps{.player = cbp, .tournament = cbt, .annotator = cbc, .team = cbe});
  }
};

inline ClassicFixture classic_fixture() {
  using namespace test;
  CbaWriter cba;
  const uint32_t notes = cba.add({
      {kCbaGameStart, 2, cba_text_payload('*', "Opening words")},
      {kCbaGameStart, 3, {1}},
      {0, 3, {4, 1}},                            // e2e4
      {2, 4, {2, 36, 7, 22}},                    // g1f3: green e4, blue c6
      {3, 130, cba_text_payload(0, "instead")},  // before c7c5
  });

  ClassicDatabaseWriter db;
  const auto first = cbg_game_record(game_items("e2e4 e7e5 ( c7c5 ) g1f3"), CbgWriteOptions{});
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
  db.add(e, first.value(), CbjEntry{.white_team = 0, .black_team = 5, .game_id = 4242, .updated = 0});

  CbhEntry text_entry;
  text_entry.text_tournament = 0;
  db.add(text_entry, guiding_text_record(1, {{'*', text_bytes("Intro")}}, {{'*', text_bytes("Body"), {}}}));

  // A record in an encoding that does not exist.
  CbhEntry cut;
  cut.white = 1;
  db.add(cut, std::vector<uint8_t>{0x3F, 0x00, 0x00, 0x05, 0x12});

  const auto mate = cbg_game_record(game_items("f2f3 e7e5 g2g4 d8h4"), CbgWriteOptions{});
  CbhEntry m;
  m.result = 0;
  m.recorded_moves = 2;
  m.white = 1;
  m.black = 0;
  m.tournament = 7;  // past the file
  db.add(m, mate.value());

  EntityFileWriter players(58);
  players.put_text(players.add(), 0, "Kramnik");
  players.put_text(0, 30, "Vladimir");
  players.put_text(players.add(), 0, "Anand");
  EntityFileWriter tournaments(99);
  const uint32_t t = tournaments.add();
  tournaments.put_text(t, 0, "WCh");
  tournaments.put_text(t, 40, "Bonn");
  tournaments.put_le_u32(t, 70, 2008 << 9 | 10 << 5);
  tournaments.put_u8(t, 74, 2);   // match
  tournaments.put_u8(t, 75, 0);
  tournaments.put_u8(t, 76, 53);  // GER
  tournaments.put_u8(t, 78, 21);
  tournaments.put_u8(t, 80, 12);
  EntityFileWriter annotators(62);
  annotators.add();
  annotators.put_text(annotators.add(), 0, " Huebner,Robert ");
  EntityFileWriter teams(63);
  teams.put_text(teams.add(), 0, "Russia");
  teams.put_u8(0, 54, 121);

  ClassicFixture f;
  f.cbh = db.cbh();
  f.cbg = db.cbg();
  f.cba = cba.bytes();
  f.cbj = db.cbj();
  f.cbp = players.bytes();
  f.cbt = tournaments.bytes();
  f.cbc = annotators.bytes();
  f.cbe = teams.bytes();
  return f;
}

// Records: 0 an annotated game; 1 a game stream that does not decode; 2 the game of record 0
// without annotations and with an index that promises one move more; 3 a game whose stream
// stops at an unknown word after its first move, short of the 20 moves promised.
struct TwoCbFixture {
  Bytes index, games, annotations, names;
  uint64_t bad_at = 0;  // where record 1's data starts
  TwoCbDatabase source() const { return TwoCbDatabase(TwoCbFiles{index, games, annotations, names}); }
};

inline TwoCbFixture twocb_fixture() {
  using namespace test::twocb;
  chess::Board b = chess::Board::startpos();
  const std::vector<test::GameItem> items = test::game_items("e2e4 e7e5 g1f3");
  std::vector<uint16_t> words = standard_start();
  for (uint16_t w : stream_words(items, b)) words.push_back(w);
  TwoCbFixture f;
  Bytes& games = f.games;
  games.assign(5, 0xEE);
  const uint64_t game_at = games.size();
  put_bytes(games, frame(words_to_bytes(words)));
  f.bad_at = games.size();
  put_bytes(games, frame(words_to_bytes(std::vector<uint16_t>{7, 7})));
  const uint64_t damaged_at = games.size();
  std::vector<uint16_t> damaged = standard_start();
  damaged.push_back(twocb_move_word(b, chess::Move{12, 28, chess::kNoKind}));  // e2e4
  damaged.push_back(0);
  damaged.push_back(kReturnWord);
  put_bytes(games, frame(words_to_bytes(damaged)));

  Bytes& annotations = f.annotations;
  annotations.assign(3, 0);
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
  f.names = lid_file(tables);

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
  bad.data_offset = f.bad_at;
  bad.annotations = 0;
  bad.recorded_moves = 0;
  IndexRecord short_game = g;
  short_game.annotations = 0;
  short_game.recorded_moves = 3;
  IndexRecord stopped = short_game;
  stopped.data_offset = damaged_at;
  stopped.recorded_moves = 20;
  f.index = index_file(2, 200, {g, bad, short_game, stopped});
  return f;

}

}  // namespace tavrik::chessbase::convert_test
