// The classic database as the import loop sees it: games, guiding texts and empty slots
// side by side, and the name files behind names().
#include <gtest/gtest.h>

#include <vector>

#include "chessbase/classic/chessbase_database.h"
#include "core/chessbase/classic_test_util.h"
#include "support/chessbase/classic_database_writer.h"
#include "support/chessbase/classic_game_writer.h"
#include "support/chessbase/entity_file_writer.h"
#include "support/chessbase/guiding_text_writer.h"

namespace tavrik::chessbase {
namespace {

TEST(ClassicDatabase, GamesTextsAndEmptySlots) {
  chessbase::GameDecodeScratch scratch;
  test::ClassicDatabaseWriter w;
  const auto game = test::cbg_game_record(test::game_items("e2e4 ( d2d4 ) c7c5 g1f3"), {});
  ASSERT_TRUE(game);
  // Entity ids here are record positions in the player file: 0 is the first record added below and
  // 1 the second.
  test::CbhEntry g;
  g.white = 0;
  g.black = 1;
  w.add(g, *game);
  test::CbhEntry text;
  // A text keeps its tournament in a field of its own, so the 3 must come back as h1.tournament
  // although the ordinary tournament field is left alone.
  text.text_tournament = 3;
  const std::vector<uint8_t> text_data = test::guiding_text_record(
      1, {{0, test::text_bytes("Intro")}}, {{0, test::text_bytes("Hello"), {}}});
  w.add(text, text_data);
  test::CbhEntry empty;
  empty.flags = 0;
  w.add(empty, {});

  // The text at position 0 of a player record comes first in the shown name and the text at
  // position 30 follows after a comma, giving "Carlsen, Magnus". Anand has nothing at 30 and must
  // show no comma.
  test::EntityFileWriter players(58);
  players.put_text(players.add(), 0, "Carlsen");
  players.put_text(0, 30, "Magnus");
  players.put_text(players.add(), 0, "Anand");
  const std::vector<uint8_t> cbh = w.cbh(), cbg = w.cbg(), cbp = players.bytes();
  // The four slots are .cbh, .cbg, .cba and .cbj, in that order. The last two are empty here, so
  // game 0 has no annotations and the headers get no extension fields.
  const ChessbaseDatabase db(ClassicFiles{cbh, cbg, {}, {}}, EntityMaps{.player = cbp});
  const ChessbaseSource& source = db;
  ASSERT_EQ(source.game_count(), 3u);

  const CbGameHeader h0 = source.game_header(0);
  ASSERT_EQ(h0.kind, CbRecordKind::game);
  EXPECT_EQ(source.names().player(h0.white), "Carlsen, Magnus");
  EXPECT_EQ(source.names().player(h0.black), "Anand");
  // Only ids 0 and 1 exist, so 7 must give no name rather than an empty one.
  EXPECT_EQ(source.names().player(7), std::nullopt);
  Result<DecodedGame> d = source.decode_game(0, scratch);
  ASSERT_TRUE(d) << d.status().message();
  // The line survives a full round trip: the writer moves it to its stored place and the reader
  // puts it back behind the move it replaces.
  EXPECT_EQ(classic_test::items_text(d->moves), "e2e4 ( d2d4 ) c7c5 g1f3");
  EXPECT_FALSE(source.game_annotations(0));

  const CbGameHeader h1 = source.game_header(1);
  ASSERT_EQ(h1.kind, CbRecordKind::text);
  EXPECT_EQ(h1.tournament, 3u);
  Result<TextRecord> t = source.text_record(1);
  ASSERT_TRUE(t) << t.status().message();
  ASSERT_EQ(t->titles.size(), 1u);
  EXPECT_EQ(t->titles[0].title, "Intro");
  // Asked for as a game, a text says so.
  EXPECT_EQ(source.decode_game(1, scratch).status().message(), "Guiding text entry (not a game)");

  EXPECT_EQ(source.game_header(2).kind, CbRecordKind::empty);
}

}  // namespace
}  // namespace tavrik::chessbase
