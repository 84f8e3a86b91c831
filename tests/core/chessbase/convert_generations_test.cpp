// Games of both ChessBase generations, written by the test-side writers, read by the real
// readers and converted: the columns and tags their files carry, annotations on the moves
// they belong to, truncation against the index's move count, and the records that are
// not imported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chessbase/convert/convert_game.h"
#include "core/chessbase/convert_fixtures.h"
#include "support/chessbase/recorded_import.h"

namespace tavrik::chessbase {
namespace {

using TagList = std::vector<std::pair<std::string, std::string>>;

// Every record, as the import reads them (without a folder for the texts).
void convert_all(test::RecordedImport& state, const ChessbaseSource& source) {
  // A failed ASSERT returns from this helper only, so the calling test carries on and its own
  // checks run against whatever was recorded so far.
  ASSERT_TRUE(test::read_chessbase_records(state, source));
}

// Flattens one row to "game/move: starting comment | comment | nags". A missing text prints as
// "-", so it differs from one that is present but empty. Missing nags leave the string ending at
// the second bar, while nags 4 and 1 add " 4 1".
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

// Keeps the rows in the order they were recorded, so comparing the whole vector also checks that
// order.
std::vector<std::string> annotation_texts(const test::RecordedImport& state) {
  std::vector<std::string> out;
  for (const AnnotationRow a : state.annotation_rows) out.push_back(annotation_text(a));
  return out;
}

// The four records each take a different path: index 0 is imported but short, index 1 is a text,
// index 2 is dropped and index 3 is imported. The counters below add up to four: two games, one
// text, one error.
TEST(ConvertClassic, DatabaseGamesBecomeRows) {
  // Needed only for the direct converter call below.
  chessbase::GameDecodeScratch scratch;
  const convert_test::ClassicFixture fixture = convert_test::classic_fixture();
  const ChessbaseDatabase source = fixture.source();
  ASSERT_EQ(source.game_count(), 4u);

  // The argument is an id offset: the first imported game gets 20 + 1 = 21, which shows that ids
  // do not simply follow record numbers.
  test::RecordedImport state(20);
  convert_all(state, source);
  // A text handed to the converter (the reader never does) is passed over without a trace.
  EXPECT_EQ(convert_chessbase_record(source, 1, source.game_header(1), scratch).outcome,
            CbGameOutcome::skipped);

  EXPECT_EQ(state.games, 2u);
  EXPECT_EQ(state.texts, 1u);  // record 1, counted: the dropped game after it is game 3
  EXPECT_EQ(state.errors, 1u);
  EXPECT_EQ(state.truncated, 1u);
  // Variation moves count here too: 3 main line plies plus c5 in the first game, and 4 in the
  // second, make 8.
  EXPECT_EQ(state.moves, 8u);
  ASSERT_EQ(state.stderr_lines.size(), 1u);
  EXPECT_TRUE(state.stderr_lines[0].starts_with("game 3: decode error at cbg_offset "))
      << state.stderr_lines[0];
  EXPECT_TRUE(state.stderr_lines[0].ends_with(" [Anand vs Kramnik, Vladimir (WCh)]")) << state.stderr_lines[0];
  ASSERT_EQ(state.issues.size(), 2u);
  EXPECT_EQ(state.issues[0].issue_class, "ply_short");
  // A recorded count of 40 moves needs at least 79 plies, so a main line of 3 plies is reported as
  // short. The game is still imported and counts as truncated, not as an error.
  EXPECT_EQ(state.issues[0].message, "decoded 3 plies, ChessBase recorded 40 moves");
  EXPECT_EQ(state.issues[0].desc, "Kramnik, Vladimir vs Anand (WCh, 2008.10.14)");
  // Issues number records from 1, while game_header() takes an index from 0, so game 1 is checked
  // against header 0.
  EXPECT_EQ(state.issues[0].game, 1u);
  EXPECT_EQ(state.issues[0].offset, source.game_header(0).data_offset);
  EXPECT_EQ(state.issues[1].issue_class, "decode");
  EXPECT_EQ(state.issues[1].action, "dropped");
  EXPECT_EQ(state.issues[1].game, 3u);

  ASSERT_EQ(state.game_rows.size(), 2u);
  const GameRow& a = state.game_rows[0];
  EXPECT_EQ(a.game_id, 21);
  EXPECT_EQ(a.white, "Kramnik, Vladimir");
  EXPECT_EQ(a.black, "Anand");
  EXPECT_EQ(a.event, "WCh");
  EXPECT_EQ(a.site, "Bonn");
  // The row holds the date as decimal year, month, day, not in the packed form of the database.
  EXPECT_EQ(a.date, 20081014u);
  EXPECT_EQ(a.round, "2.1");
  EXPECT_EQ(a.result, GameResult::kDraw);
  EXPECT_EQ(a.white_elo, 2783);
  EXPECT_EQ(a.black_elo, std::nullopt);
  EXPECT_EQ(a.eco, "C42");
  EXPECT_EQ(a.annotator, "Huebner, Robert");
  // Main line plies only: e4, e5 and Nf3. The variation move c5 takes an annotation id but is not
  // counted.
  EXPECT_EQ(a.move_count, 3);
  EXPECT_EQ(a.starting_fen, std::nullopt);
  ASSERT_TRUE(a.headers);
  // The vectors compare element by element, so the order of the tags matters as well as their
  // values. EventDate belongs to the tournament and lacks a day, although the date of the game
  // itself is complete.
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
  // Neither the text nor the dropped game used up an id, so the record at index 3 follows directly
  // on 21.
  EXPECT_EQ(b.game_id, 22);
  EXPECT_EQ(b.result, GameResult::kBlackMates);
  EXPECT_EQ(b.move_count, 4);
  // With no extra tags the column is absent, not an empty list.
  EXPECT_EQ(b.headers, std::nullopt);
  EXPECT_EQ(b.event, std::nullopt);

  // Ids: e4 0, e5 1, c5 2, variation end 3, Nf3 4, main line end 5.
  EXPECT_EQ(annotation_texts(state),
            (std::vector<std::string>{"21/0: Opening words | - | 4 1", "21/2: instead | - |",
                                      "21/4: - | [%csl Ge4,Bc6] |"}));
}

// All four records are games here. With no offset given, records 1, 3 and 4 become ids 1, 2 and 3,
// and record 2 is dropped.
TEST(ConvertTwoCb, DatabaseGamesBecomeRows) {
  const convert_test::TwoCbFixture fixture = convert_test::twocb_fixture();
  const TwoCbDatabase source = fixture.source();
  ASSERT_EQ(source.game_count(), 4u);
  test::RecordedImport state;
  convert_all(state, source);

  EXPECT_EQ(state.games, 3u);
  EXPECT_EQ(state.errors, 1u);
  EXPECT_EQ(state.truncated, 2u);
  // The three imported games give 3, 3 and 1 plies; the last one stops at the damage after its
  // first ply.
  EXPECT_EQ(state.moves, 7u);
  ASSERT_EQ(state.stderr_lines.size(), 1u);
  EXPECT_TRUE(state.stderr_lines[0].starts_with("game 2: decode error at cbg_offset " + std::to_string(fixture.bad_at) + ": "))
      << state.stderr_lines[0];
  ASSERT_EQ(state.issues.size(), 3u);
  EXPECT_EQ(state.issues[0].issue_class, "decode");
  EXPECT_EQ(state.issues[1].issue_class, "ply_short");
  EXPECT_EQ(state.issues[1].game, 3u);
  // The units differ: 3 full moves take at least 5 plies, so equal numbers still mean a short
  // game.
  EXPECT_EQ(state.issues[1].message, "decoded 3 plies, ChessBase recorded 3 moves");
  // Damage the decoder found stands in for the short count.
  const Issue& stop = state.issues[2];
  EXPECT_EQ(stop.issue_class, "unknown_word");
  EXPECT_EQ(stop.action, "truncated");
  EXPECT_EQ(stop.game, 4u);
  EXPECT_EQ(stop.detail, 0u);
  EXPECT_EQ(stop.ply, 1u);
  EXPECT_EQ(stop.desc, "Carlsen, Magnus vs Caruana, Fabiano (Olympia)");

  ASSERT_EQ(state.game_rows.size(), 3u);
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
  // The clock tag is printed from seconds, so 1:30:00 stands for 5400.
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
