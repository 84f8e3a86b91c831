// A classic database read whole: a game with its .cba annotations at the keys of its
// decoded moves, a guiding text from the .cbg, and names from the entity files.
#include <gtest/gtest.h>

#include <memory>

#include "chessbase/classic/chessbase_database.h"
#include "chessbase/classic/entity_files.h"
#include "support/chessbase/cba_writer.h"
#include "support/chessbase/classic_database_writer.h"
#include "support/chessbase/classic_game_writer.h"
#include "support/chessbase/entity_file_writer.h"
#include "support/chessbase/guiding_text_writer.h"

namespace tavrik::chessbase {
namespace {

using namespace test;

TEST(ChessbaseClassicDatabase, AnnotationsTextsAndNamesMeetTheirRecords) {
  chessbase::GameDecodeScratch scratch;
  CbaWriter cba;
  const uint32_t notes = cba.add({
      {kCbaGameStart, 2, cba_text_payload('*', "Opening words")},
      {0, 3, {1}},                                   // after e2e4
      // Move numbers count in stored order, where a line's continuation (g1f3) comes
      // before its alternatives (c7c5).
      {2, 3, {3}},
      {3, 2, cba_text_payload(0, "in the line")},
  });

  ClassicDatabaseWriter db;
  const auto game = cbg_game_record(game_items("e2e4 e7e5 ( c7c5 ) g1f3"), CbgWriteOptions{});
  ASSERT_TRUE(game);
  CbhEntry game_entry;
  game_entry.cba_offset = notes;
  game_entry.white = 0;
  game_entry.black = 1;
  db.add(game_entry, *game);
  CbhEntry text_entry;
  text_entry.text_tournament = 0;
  db.add(text_entry, guiding_text_record(1, {{'*', text_bytes("Intro")}}, {{'*', text_bytes("Body"), {}}}));

  EntityFileWriter players(58);
  players.put_text(players.add(), 0, "Alpha");
  players.put_text(players.add(), 0, "Gamma");
  players.put_text(1, 30, "Delta");
  const std::vector<uint8_t> cbp = players.bytes();

  const std::vector<uint8_t> cbg = db.cbg();
  const ChessbaseDatabase source(ClassicFiles{db.cbh(), cbg, cba.bytes(), {}},
                                 EntityMaps{.player = cbp});
  ASSERT_EQ(source.game_count(), 2u);

  const CbGameHeader h = source.game_header(0);
  ASSERT_EQ(h.kind, CbRecordKind::game);
  EXPECT_EQ(source.names().player(h.white), "Alpha");
  EXPECT_EQ(source.names().player(h.black), "Gamma, Delta");

  const auto moves = source.decode_game(0, scratch);
  ASSERT_TRUE(moves.is_ok()) << moves.status().message();
  const auto notes_read = source.game_annotations(0);
  ASSERT_TRUE(notes_read);
  EXPECT_EQ(notes_read->by_move.at(0).comment, "Opening words");
  // The keys name the decoded moves, whatever order the list gives them.
  const auto key_of = [&](const char* uci) {
    for (const DecodedMove& m : moves->moves) {
      if (m.tag == DecodedMoveTag::move && chess::Board::uci(m.board_move()) == uci) {
        return m.annotation_key;
      }
    }
    return AnnotationKey{0xFFFFFFFF};
  };
  EXPECT_EQ(notes_read->by_move.at(key_of("e2e4")).nags, (std::vector<uint8_t>{1}));
  EXPECT_EQ(notes_read->by_move.at(key_of("g1f3")).nags, (std::vector<uint8_t>{3}));
  EXPECT_EQ(notes_read->by_move.at(key_of("c7c5")).comment, "in the line");
  EXPECT_EQ(notes_read->by_move.size(), 4u);

  ASSERT_EQ(source.game_header(1).kind, CbRecordKind::text);
  const auto text = source.text_record(1);
  ASSERT_TRUE(text.is_ok()) << text.status().message();
  ASSERT_EQ(text->titles.size(), 1u);
  EXPECT_EQ(text->titles[0].title, "Intro");
  EXPECT_EQ(text->versions.at(0).text, "Body");
  EXPECT_FALSE(source.game_annotations(1));
}

}  // namespace
}  // namespace tavrik::chessbase
