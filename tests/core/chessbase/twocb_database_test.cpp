// A whole 2CB database built by the test-side writer and read through ChessbaseSource:
// headers of both revisions, games, annotations with their warning, texts with titles,
// and names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chessbase/twocb/twocb_database.h"
#include "support/chessbase/twocb_bytes.h"
#include "support/chessbase/twocb_files.h"
#include "support/chessbase/twocb_stream_writer.h"

namespace tavrik::chessbase {
namespace {

using namespace test::twocb;

// Owns the bytes of the four files. The tests keep it in place for as long as they use a database
// made from files().
struct Fixture {
  Bytes index, games, annotations, names;
  TwoCbFiles files() const { return {index, games, annotations, names}; }
};

// Builds five records whose order the tests rely on: 0 is a sound game, 1 the same game with
// unterminated annotations and extreme header values, 2 a text, 3 a record of kind 2, and 4 a game
// with a bad stream and an annotation offset past the file. Each offset is taken from the buffer's
// size just before its frame is appended, so a new frame must keep that order.
Fixture build(uint8_t revision, uint16_t record_size) {
  Fixture f;
  chess::Board b = chess::Board::startpos();
  std::vector<uint16_t> words = standard_start();
  // Board squares count rank by rank, so 12 is e2 and 28 is e4, unlike the file-by-file squares in
  // the annotation bytes. The word is made before any move is played, because it depends on the
  // board.
  words.push_back(twocb_move_word(b, chess::Move{12, 28, chess::kNoKind}));  // e2e4
  words.push_back(kReturnWord);
  const Bytes game = frame(words_to_bytes(words));
  f.games = Bytes(5, 0xEE);  // offsets need not start at 0
  const uint64_t game_at = f.games.size();
  put_bytes(f.games, game);
  const uint64_t text_at = f.games.size();
  put_bytes(f.games, text_record({{'*', "<p>hi</p>"}}));
  const uint64_t bad_at = f.games.size();
  // The frame itself is sound and only the first two words are wrong, so decoding gets as far as
  // the stream's start and reports "0007 0007".
  put_bytes(f.games, frame(words_to_bytes(std::vector<uint16_t>{7, 7})));

  f.annotations = Bytes(3, 0);
  const uint64_t ann_at = f.annotations.size();
  put_bytes(f.annotations, annotation_record({{0, {symbols_item(1, 0, 0)}}}));
  const uint64_t damaged_at = f.annotations.size();
  put_bytes(f.annotations, annotation_record({{0, {symbols_item(2, 0, 0)}}}, false));

  // The position of a table decides what it is used for: players come first, then tournaments,
  // sources, an empty table, teams and text titles. Of the two strings, the tests expect the
  // second as a tournament's title ("Tata") but the first as a source's ("Mega"). The title table
  // starts with an empty record, so "Intro" has number 1.
  std::vector<LidTable> t = {{64, {lid_person("Carlsen", "Magnus"), lid_person("Caruana", "Fabiano")}},
                             {64, {lid_two_strings("Wijk", "Tata")}},
                             {64, {lid_two_strings("Mega", "")}},
                             {8, {}},
                             {32, {lid_team("Norway", 7)}},
                             {64, {Bytes{}, lid_titles({{'*', "Intro"}})}}};
  f.names = lid_file(t);

  IndexRecord g;
  g.kind = 1;
  g.data_offset = game_at;
  g.annotations = ann_at;
  g.white = 0;
  g.black = 1;
  g.tournament = 0;
  // Zero means no annotator, while zero in the source field just below is a real reference to the
  // first source.
  g.annotator = 0;  // absent
  g.source = 0;     // present
  g.white_team = 0;
  // A team number that does not fit 32 bits means no team. The player number 1 << 40 further down
  // is treated differently and is clamped to 0xFFFFFFFF.
  g.black_team = 1ULL << 32;  // absent
  g.result = 2;
  g.round = 3;
  g.subround = 1;
  g.white_elo = 2850;
  g.black_elo = 2800;
  g.eco = 128 * 21 + 5;
  g.medals = 9;
  g.recorded_moves = 1;
  // The creation time is derived from this id: 1024 stands for one second, which is the trailing
  // 1'000'000 microseconds in the expected created_at. The larger id in record 1 is kept as an id
  // but gives no creation time.
  g.game_id = 1024;
  // Ticks of 100 ns, where the large constant corresponds to Unix time zero. Sixty seconds on top
  // of it come back as 60'000'000 microseconds.
  g.modified = 122'192'928'000'000'000ULL + 10'000'000ULL * 60;
  // Only the year is set, so month and day stay zero and the header shows 20240000. The value 511
  // in record 1 has a year of 0 and all nine lower bits set, and gives no date.
  g.date = 2024u << 9;
  IndexRecord damaged = g;
  damaged.annotations = damaged_at;
  damaged.white = 1ULL << 40;  // saturates
  damaged.annotator = 1;
  damaged.game_id = 2'970'943'488'001ULL;
  damaged.modified = 0;
  damaged.date = 511;
  IndexRecord text;
  text.kind = 3;
  text.data_offset = text_at;
  // A text record uses its fields differently: the annotations field carries the tournament number
  // and the tournament field picks the title record. Reading it like a game would mix up the two.
  text.annotations = 1ULL << 40;  // the text's tournament, saturated
  text.tournament = 1;            // title record
  IndexRecord neither;
  neither.kind = 2;
  neither.data_offset = 99;
  IndexRecord bad = g;
  bad.data_offset = bad_at;
  bad.annotations = 1ULL << 60;
  f.index = index_file(revision, record_size, {g, damaged, text, neither, bad});
  return f;
}

TEST(TwoCbDatabase, HeadersOfBothRevisions) {
  // Both revisions, with records of 192 and 208 bytes, must yield the same header values, so the
  // expectations are shared.
  for (auto [revision, size] : {std::pair<uint8_t, uint16_t>{0, 192}, {1, 208}}) {
    const Fixture f = build(revision, size);
    const TwoCbDatabase db(f.files());
    EXPECT_EQ(db.record_size(), size);
    ASSERT_EQ(db.game_count(), 5u);
    const CbGameHeader h = db.game_header(0);
    EXPECT_EQ(h.kind, CbRecordKind::game);
    EXPECT_EQ(h.data_offset, 5u);
    EXPECT_EQ(h.white, 0u);
    EXPECT_EQ(h.black, 1u);
    EXPECT_EQ(h.annotator, std::nullopt);
    EXPECT_EQ(h.source, 0u);
    EXPECT_EQ(h.white_team, 0u);
    EXPECT_EQ(h.black_team, std::nullopt);
    EXPECT_EQ(h.result, 2);
    EXPECT_EQ(h.round, 3);
    EXPECT_EQ(h.subround, 1);
    EXPECT_EQ(h.white_elo, 2850);
    EXPECT_EQ(h.black_elo, 2800);
    EXPECT_EQ(h.eco, 128 * 21 + 5);
    EXPECT_EQ(h.medals, 9);
    EXPECT_EQ(h.recorded_moves, 1);
    EXPECT_EQ(h.game_id, 1024u);
    EXPECT_EQ(h.created_at, 1'228'086'001'000'000LL);
    EXPECT_EQ(h.updated_at, 60'000'000LL);
    EXPECT_EQ(h.date, 20240000u);

    const CbGameHeader d = db.game_header(1);
    EXPECT_EQ(d.white, 0xFFFFFFFFu);
    EXPECT_EQ(d.annotator, 1u);
    EXPECT_EQ(d.game_id, 2'970'943'488'001ULL);
    EXPECT_EQ(d.created_at, std::nullopt);
    EXPECT_EQ(d.updated_at, std::nullopt);
    EXPECT_EQ(d.date, std::nullopt);

    const CbGameHeader t = db.game_header(2);
    EXPECT_EQ(t.kind, CbRecordKind::text);
    EXPECT_EQ(t.tournament, 0xFFFFFFFFu);
    // Game fields that a text does not have come back as 0 or absent.
    EXPECT_EQ(t.white_elo, 0);
    EXPECT_EQ(t.game_id, std::nullopt);

    const CbGameHeader n = db.game_header(3);
    // Kind 2 is neither game nor text and maps to empty, yet its data offset is still passed on.
    EXPECT_EQ(n.kind, CbRecordKind::empty);
    EXPECT_EQ(n.data_offset, 99u);
  }
}

TEST(TwoCbDatabase, RecordCounts) {
  Fixture f = build(1, 208);
  // The first record-sized slot is the file header, so the count is length / 208 - 1: 415 bytes
  // hold one whole slot and no record, 416 hold one record. An empty file must give 0 and not wrap
  // below zero.
  for (auto [length, count] : {std::pair<size_t, uint64_t>{208, 0}, {2 * 208 - 1, 0}, {2 * 208, 1}, {0, 0}}) {
    Fixture cut = f;
    cut.index.resize(length);
    EXPECT_EQ(TwoCbDatabase(cut.files()).game_count(), count) << length;
  }
}

TEST(TwoCbDatabase, GamesAnnotationsTextsAndNames) {
  chessbase::GameDecodeScratch scratch;
  const Fixture f = build(0, 192);
  std::vector<std::string> warnings;
  const TwoCbDatabase db(f.files());
  // The calls go through the base class, so the overrides are what is being tested.
  const ChessbaseSource& source = db;

  auto game = source.decode_game(0, scratch);
  ASSERT_TRUE(game.is_ok()) << game.status().message();
  ASSERT_EQ(game->moves.size(), 1u);
  EXPECT_EQ(game->moves[0].to.value, 28);
  EXPECT_EQ(source.decode_game(4, scratch).status().message(), "2CBG stream starts 0007 0007");
  // Five records make 4 the last valid index. Index 5 is an error of the call rather than of the
  // data, hence the different status code.
  EXPECT_EQ(source.decode_game(5, scratch).status().code(), StatusCode::internal_error);

  auto notes = source.read_game_annotations(0, warnings);
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->by_move.at(1).nags, std::vector<uint8_t>{1});
  EXPECT_TRUE(warnings.empty());
  // The vector was still empty after the sound record, so the single warning expected below can
  // only come from this call. The NAG read before the damage is returned as well.
  auto damaged = source.read_game_annotations(1, warnings);
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->by_move.at(1).nags, std::vector<uint8_t>{2});
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "warning: 2cba record: truncated before the terminator; rest of the record skipped"});
  EXPECT_FALSE(source.game_annotations(4));  // offset past the file
  EXPECT_FALSE(source.game_annotations(9));

  auto text = source.text_record(2);
  ASSERT_TRUE(text.is_ok()) << text.status().message();
  ASSERT_EQ(text->titles.size(), 1u);
  EXPECT_EQ(text->titles[0].title, "Intro");
  ASSERT_EQ(text->versions.size(), 1u);
  EXPECT_EQ(text->versions[0].text, "<p>hi</p>");

  const ChessbaseNames& names = source.names();
  // Player names are joined with a comma and a space here, unlike the quotation headers, which use
  // a bare comma.
  EXPECT_EQ(names.player(0), "Carlsen, Magnus");
  EXPECT_EQ(names.player(2), std::nullopt);
  EXPECT_EQ(names.tournament(0).title, "Tata");
  EXPECT_EQ(names.source(0).title, "Mega");
  EXPECT_EQ(names.team(0).country, 7);

  // Without a name file every lookup yields nothing, and texts have no titles.
  Fixture bare = f;
  bare.names.clear();
  bare.annotations.clear();
  const TwoCbDatabase plain(bare.files());
  EXPECT_EQ(plain.names().player(0), std::nullopt);
  // The text itself lives in the games file, so the record still decodes; it merely has no titles.
  EXPECT_TRUE(plain.text_record(2)->titles.empty());
  EXPECT_FALSE(plain.game_annotations(0));
}

}  // namespace
}  // namespace tavrik::chessbase
