// Decoding SCID game records: tags, start positions, the move bytes with their piece
// lists, annotations, variations, the row fields, and the ways a record can be damaged.
#include <gtest/gtest.h>

#include "core/scid_test_support.h"
#include "game/main_line.h"
#include "support/scid_decode_run.h"
#include "scid/scid_game_row.h"

namespace tavrik {
namespace {

using namespace test;

struct Decoded {
  ScidDecodeRun state;
  explicit Decoded(bool scid4 = true, int32_t offset = 0) : state(offset, scid4) {}
  const GameRow& row() const { return state.game_rows.at(0); }
};

Decoded decode(const Bytes& record, bool scid4 = true, ScidIndexEntry entry = {}, const ScidNameBase& names = {}) {
  Decoded d(scid4);
  entry.game_offset = 0;
  entry.game_length = static_cast<uint32_t>(record.size());
  decode_scid_into(d.state, entry, names, record);
  return d;
}

// The main line of a row as coordinate moves ("--" for a null move).
std::string main_line_text(const GameRow& row) {
  chess::Board board = chess::Board::startpos();
  if (row.starting_fen) board = *chess::Board::from_fen(*row.starting_fen, chess::CastlingMode::kChess960).board;
  std::string out;
  int depth = 0;
  for (MoveCode code : row.move_tree) {
    if (code == VARIATION_START_CODE) ++depth;
    if (code == VARIATION_END_CODE) --depth;
    if (depth > 0 || is_special_code(code)) {
      if (code == NULL_MOVE_CODE && depth == 0) {
        board.play_null();
        out += out.empty() ? "--" : " --";
      }
      continue;
    }
    const std::optional<chess::Move> m = decode_move_code(board, code);
    if (!m) return out + " <bad>";
    if (!out.empty()) out += ' ';
    out += chess::Board::uci(*m);
    board.play(*m);
  }
  return out;
}

constexpr uint8_t kE4 = 0xCF, kE5 = 0xCF, kNf3 = 0x67, kNc6 = 0x22, kBb5 = 0x59;

TEST(ScidGame, PlainGameFromTheStartLists) {
  Record r;
  put(r.moves, {kE4, kE5, kNf3, kNc6, kBb5});
  const Decoded d = decode(r.bytes());
  ASSERT_EQ(d.state.counters.games, 1u);
  EXPECT_EQ(d.state.counters.errors, 0u);
  EXPECT_EQ(d.state.counters.moves, 5u);
  EXPECT_EQ(d.row().game_id, 1);
  EXPECT_EQ(d.state.next_game_id, 2);
  EXPECT_EQ(main_line_text(d.row()), "e2e4 e7e5 g1f3 b8c6 f1b5");
  EXPECT_EQ(d.row().move_count, 5);
  EXPECT_FALSE(d.row().starting_fen);
  EXPECT_FALSE(d.row().headers);
  EXPECT_TRUE(d.state.annotation_rows.empty());
}

TEST(ScidGame, RecordOutsideTheGameFileUsesNoId) {
  Record r;
  put(r.moves, {kE4});
  const Bytes bytes = r.bytes();
  for (const auto& [offset, length] : std::vector<std::pair<uint64_t, uint32_t>>{
           {0, static_cast<uint32_t>(bytes.size() + 1)},
           {1, static_cast<uint32_t>(bytes.size())},
           {bytes.size() + 1, 0},
           {(uint64_t{1} << 47) - 1, 0x1FFFF},
           {UINT64_MAX, 2}}) {
    Decoded d;
    ScidIndexEntry e;
    e.game_offset = offset;
    e.game_length = length;
    decode_scid_into(d.state, e, {}, bytes);
    EXPECT_EQ(d.state.counters.errors, 1u) << offset << "+" << length;
    EXPECT_EQ(d.state.next_game_id, 1);
  }
  // A record that ends exactly at the end of the file is fine.
  Decoded d;
  ScidIndexEntry e;
  e.game_length = static_cast<uint32_t>(bytes.size());
  decode_scid_into(d.state, e, {}, bytes);
  EXPECT_EQ(d.state.counters.games, 1u);
}

TEST(ScidGame, OldBinaryEventDateTagTakesThreeBytesInScid4) {
  // 255 then three date bytes; an Annotator tag follows. Read with a length byte, the
  // first date byte (1) would be taken as a length and the rest would be misread.
  Record r;
  put(r.tags, {255, 1, 2, 3, 243, 2, 'M', 'e'});
  put(r.moves, {kE4, kE5});
  Decoded d = decode(r.bytes(), true);
  ASSERT_EQ(d.state.counters.games, 1u);
  EXPECT_EQ(d.row().annotator, "Me");
  EXPECT_EQ(main_line_text(d.row()), "e2e4 e7e5");

  // In SCID 5, 255 is a skipped tag with a length byte like 251 to 254.
  Record r5;
  put(r5.tags, {255, 3, 9, 9, 9, 243, 2, 'M', 'e'});
  put(r5.moves, {kE4});
  d = decode(r5.bytes(), false);
  ASSERT_EQ(d.state.counters.games, 1u);
  EXPECT_EQ(d.row().annotator, "Me");
  EXPECT_EQ(main_line_text(d.row()), "e2e4");

  // Cut inside the three bytes: the tags end at the record's end, no moves.
  Bytes cut = {255, 1, 2};
  d = decode(cut, true);
  ASSERT_EQ(d.state.counters.games, 1u);
  EXPECT_TRUE(d.row().move_tree.empty());
}

TEST(ScidGame, DamagedTagsEndTheTagsWithoutFailingTheGame) {
  for (const Bytes& tags : std::vector<Bytes>{{253, 40, 'x'}, {5, 'N', 'a'}, {5, 'N', 'a', 'm', 'e', 'X'},
                                              {243, 9, 'a', 'b'}, {243}}) {
    const Decoded d = decode(tags);
    ASSERT_EQ(d.state.counters.games, 1u);
    EXPECT_TRUE(d.row().move_tree.empty());
    EXPECT_FALSE(d.row().starting_fen);
    EXPECT_FALSE(d.row().headers);
  }
}

TEST(ScidGame, HeadersFromTagsAndIndex) {
  Record r;
  auto tag = [&](std::string_view name, std::string_view value) {
    r.tags.push_back(static_cast<uint8_t>(name.size()));
    put_text(r.tags, name);
    r.tags.push_back(static_cast<uint8_t>(value.size()));
    put_text(r.tags, value);
  };
  tag("Custom", "one");
  put(r.tags, {245, 10});  // EventDate from the record never reaches the headers
  put_text(r.tags, "2000.01.01");
  tag("WhiteElo", "2700");  // has a column: left out
  put(r.tags, {242, 3, 'N', 'O', 'R'});
  put(r.tags, {246, 6});
  put_text(r.tags, "Sicily");
  tag("Custom", "two");  // a second tag of the same name is dropped
  tag("Empty", "");
  tag("TimeControl", "40/7200");
  put(r.tags, {243, 1, '?'});  // the annotator "?" is absent
  tag("Zeta", "last");
  ScidIndexEntry e;
  e.date = packed_date(1990, 5, 0);
  e.event_date = 4 << 9;  // year offset 4: the game's year
  const Decoded d = decode(r.bytes(), true, e);
  ASSERT_EQ(d.state.counters.games, 1u);
  using Headers = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(d.row().headers, (Headers{{"EventDate", "1990.??.??"},
                                      {"Opening", "Sicily"},
                                      {"BlackCountry", "NOR"},
                                      {"Custom", "one"},
                                      {"Zeta", "last"}}));
  EXPECT_EQ(d.row().time_control, "40/7200");
  EXPECT_FALSE(d.row().annotator);
  EXPECT_EQ(d.row().date, 19900500u);
}

TEST(ScidGame, RowFieldsFromTheIndexEntryAndNames) {
  ScidNameBase names;
  names.players = {"White, W", " ? ", "Black, B"};
  names.events = {"-"};
  names.sites = {"Here"};
  names.rounds = {""};
  ScidIndexEntry e;
  e.white = 0;
  e.black = 2;
  e.event = 0;
  e.site = 0;
  e.round = 0;
  e.white_elo = 2500;
  e.eco = 13101;
  e.result = 2;
  Record r;
  put(r.moves, {kE4});
  Decoded d = decode(r.bytes(), true, e, names);
  EXPECT_EQ(d.row().white, "White, W");
  EXPECT_EQ(d.row().black, "Black, B");
  EXPECT_FALSE(d.row().event);
  EXPECT_EQ(d.row().site, "Here");
  EXPECT_FALSE(d.row().round);
  EXPECT_FALSE(d.row().date);
  EXPECT_EQ(d.row().white_elo, 2500);
  EXPECT_FALSE(d.row().black_elo);
  EXPECT_EQ(d.row().eco, "B00");
  EXPECT_EQ(d.row().result, GameResult::kBlackWins);
  EXPECT_FALSE(d.row().tags);
  EXPECT_FALSE(d.row().created_at);

  e.white = 1;  // " ? " trims to "?": absent
  e.black = 3;  // beyond the list: absent
  e.site = 7;
  d = decode(r.bytes(), true, e, names);
  EXPECT_FALSE(d.row().white);
  EXPECT_FALSE(d.row().black);
  EXPECT_FALSE(d.row().site);
}

TEST(ScidGame, EcoAndDateAndResultTables) {
  EXPECT_FALSE(scid_eco_text(0));
  EXPECT_EQ(scid_eco_text(1), "A00");
  EXPECT_EQ(scid_eco_text(132), "A01");
  EXPECT_EQ(scid_eco_text(13100), "A99");
  EXPECT_EQ(scid_eco_text(13101), "B00");
  EXPECT_EQ(scid_eco_text(5 * 13100), "E99");
  EXPECT_FALSE(scid_eco_text(5 * 13100 + 1));
  EXPECT_FALSE(scid_eco_text(65535));

  EXPECT_FALSE(scid_date(0));
  EXPECT_FALSE(scid_date(packed_date(0, 3, 4)));
  EXPECT_EQ(scid_date(packed_date(2021, 3, 14)), 20210314u);

  ScidIndexEntry e;
  e.date = packed_date(1990, 1, 1);
  for (const auto& [event_date, text] : std::vector<std::pair<uint32_t, std::optional<std::string>>>{
           {0, std::nullopt},
           {4 << 9, "1990.??.??"},
           {5 << 9 | 3 << 5 | 9, "1991.03.09"},
           {1 << 9 | 12 << 5, "1987.12.??"},
           {0 << 9 | 1 << 5 | 1, std::nullopt}}) {
    e.event_date = event_date;
    EXPECT_EQ(scid_event_date(e, true), text) << event_date;
  }
  e.date = packed_date(2, 1, 1);  // year 2 with offset 2: not after year 4, none
  e.event_date = 2 << 9;
  EXPECT_FALSE(scid_event_date(e, true));
  e.date = 0;
  e.event_date = 7 << 9;
  EXPECT_FALSE(scid_event_date(e, true));
  e.event_date = packed_date(2021, 3, 10);
  EXPECT_EQ(scid_event_date(e, false), "2021.03.10");
  e.event_date = packed_date(0, 3, 10);
  EXPECT_FALSE(scid_event_date(e, false));

  EXPECT_EQ(scid_result(1, MoveStatus::kNone), GameResult::kWhiteWins);
  EXPECT_EQ(scid_result(1, MoveStatus::kMate), GameResult::kWhiteMates);
  EXPECT_EQ(scid_result(2, MoveStatus::kMate), GameResult::kBlackMates);
  EXPECT_EQ(scid_result(3, MoveStatus::kStalemate), GameResult::kStalemate);
  EXPECT_EQ(scid_result(3, MoveStatus::kMate), GameResult::kDraw);
  EXPECT_EQ(scid_result(0, MoveStatus::kMate), GameResult::kOther);
}

TEST(ScidGame, CommentBeforeTheFirstMoveAndAtAVariationStartOpensTheLine) {
  // {pre} 1. e4 e5 {on e5} ({opens} 1... c5) 2. Nf3
  Record r;
  put(r.moves, {12, kE4, kE5, 12, 13, 12, 0xAF, 14, kNf3});
  r.comments = {"pre", "on e5", "opens"};
  const Decoded d = decode(r.bytes());
  ASSERT_EQ(d.state.counters.games, 1u);
  const AnnotationRows& rows = d.state.annotation_rows;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].move_id, 0);
  EXPECT_EQ(rows[0].starting_comment, "pre");
  EXPECT_FALSE(rows[0].comment);
  EXPECT_EQ(rows[1].move_id, 1);
  EXPECT_EQ(rows[1].comment, "on e5");
  EXPECT_EQ(rows[2].move_id, 2);
  EXPECT_EQ(rows[2].starting_comment, "opens");
  EXPECT_FALSE(rows[2].comment);
  for (const AnnotationRow a : rows) EXPECT_EQ(a.game_id, 1);
}

TEST(ScidGame, NagsCommentsAndTheirText) {
  // NAG bytes may be 15: the comment scan skips them. Comments are folded onto one line and
  // read as Windows-1252 when they are not UTF-8; an empty one adds nothing.
  Record r;
  put(r.moves, {kE4, 11, 15, 11, 1, 12, kE5, 12, 12, kNf3, 12});
  r.comments = {"line one\n  line two", "", "Caf\xe9 \x80", "extra"};
  const Decoded d = decode(r.bytes());
  ASSERT_EQ(d.state.counters.games, 1u);
  const AnnotationRows& rows = d.state.annotation_rows;
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_TRUE(rows[0].nags);
  EXPECT_EQ(std::vector<uint8_t>(rows[0].nags->begin(), rows[0].nags->end()), (std::vector<uint8_t>{15, 1}));
  EXPECT_EQ(rows[0].comment, "line one  line two");
  EXPECT_EQ(rows[1].comment, "Café €");
  EXPECT_EQ(rows[2].comment, "extra");
  // More markers than texts: the rest take nothing.
  Record few;
  put(few.moves, {kE4, 12, kE5, 12});
  few.comments = {"only"};
  EXPECT_EQ(decode(few.bytes()).state.annotation_rows.size(), 1u);
}

TEST(ScidGame, NullMovesAndNullMoveInCheck) {
  Record r;
  put(r.moves, {kE4, 0x00, 0xDF});  // e4, black passes, d2-d4... (slot 11 is d2: 0xBF)
  r.moves = {kE4, 0x00, 0xBF};
  Decoded d = decode(r.bytes());
  ASSERT_EQ(d.state.counters.games, 1u);
  EXPECT_EQ(main_line_text(d.row()), "e2e4 -- d2d4");
  EXPECT_EQ(d.state.counters.moves, 2u);
  EXPECT_EQ(d.row().move_count, 2);

  // White in check passes: decoding cannot go on with the right side to move.
  Record check;
  check.fen = "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1";
  put(check.moves, {0x00, 0x00});
  d = decode(check.bytes());
  EXPECT_EQ(d.state.counters.games, 0u);
  EXPECT_EQ(d.state.counters.errors, 1u);
  EXPECT_EQ(d.state.next_game_id, 2);  // failed in its moves: the id is used up
}

TEST(ScidGame, QueenDiagonalTakesASecondByte) {
  Record r;
  r.fen = "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1";  // the king takes slot 0, the queen slot 1
  put(r.moves, {0x10, 64 + 27});
  Decoded d = decode(r.bytes());
  ASSERT_EQ(d.state.counters.games, 1u);
  EXPECT_EQ(main_line_text(d.row()), "a1d4");
  EXPECT_EQ(d.row().starting_fen, "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1");
  for (const Bytes& moves : std::vector<Bytes>{{0x10, 200}, {0x10, 63}, {0x10}}) {
    Record bad = r;
    bad.moves = moves;
    bad.end_marker = moves.size() > 1;
    d = decode(bad.bytes());
    EXPECT_EQ(d.state.counters.errors, 1u);
  }
}

TEST(ScidGame, CaptureTakesTheVictimsSlotAndTheLastSlotFillsIt) {
  // e4 d5 exd5: black's slot 11 (d-pawn) goes, slot 15 (h-pawn) moves into it, so
  // slot 11 then moves h7-h6.
  Record r;
  put(r.moves, {kE4, 0xBF, 0xC0, 0xB1});
  const Decoded d = decode(r.bytes());
  ASSERT_EQ(d.state.counters.games, 1u) << d.state.counters.errors;
  EXPECT_EQ(main_line_text(d.row()), "e2e4 d7d5 e4d5 h7h6");
  // Slot 15 is empty now: addressing it is damage.
  Record gone = r;
  gone.moves = {kE4, 0xBF, 0xC0, 0xF1};
  EXPECT_EQ(decode(gone.bytes()).state.counters.errors, 1u);
}

TEST(ScidGame, VariationStartRestoresTheListsBeforeTheLastMove) {
  // 1. e4 e5 (1... d5 2. exd5) 2. Nf3 d6: the capture in the variation must not touch the
  // main line's lists, and the variation starts from the lists before 1... e5.
  Record r;
  put(r.moves, {kE4, kE5, 13, 0xBF, 0xC0, 14, kNf3, 0xB1});
  const Decoded d = decode(r.bytes());
  ASSERT_EQ(d.state.counters.games, 1u) << d.state.counters.errors;
  EXPECT_EQ(main_line_text(d.row()), "e2e4 e7e5 g1f3 d7d6");
  EXPECT_EQ(d.state.counters.moves, 6u);
  EXPECT_EQ(d.row().move_count, 4);
  EXPECT_EQ(d.row().move_tree.size(), 8u);
  // A variation end with none open is passed to the builder, which ignores it.
  Record stray;
  put(stray.moves, {kE4, 14, kE5});
  EXPECT_EQ(main_line_text(decode(stray.bytes()).row()), "e2e4 e7e5");
}

TEST(ScidGame, CastlingMovesKingAndRookSlots) {
  // From the start: e4 e5 Nf3 Nc6 Bc4 Bc5 O-O Nf6, then the rook (slot 7) moves f1-e1,
  // which only works when castling put its slot on f1.
  Record r;
  put(r.moves, {kE4, kE5, kNf3, kNc6, 0x5A, 0x52, 0x0A, 0x61, 0x74});
  Decoded d = decode(r.bytes());
  ASSERT_EQ(d.state.counters.games, 1u) << d.state.counters.errors;
  EXPECT_EQ(main_line_text(d.row()), "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1h1 g8f6 f1e1");
  // Long castling from a set-up moves the a-rook's slot to d1.
  Record long_side;
  long_side.fen = "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1";
  put(long_side.moves, {0x09, 0x00, 0x1B});  // O-O-O, black passes, rook d1-d4
  d = decode(long_side.bytes());
  ASSERT_EQ(d.state.counters.games, 1u) << d.state.counters.errors;
  EXPECT_EQ(main_line_text(d.row()), "e1a1 -- d1d4");
}

TEST(ScidGame, MovesTheEncodingOrTheBuilderRefuse) {
  const std::string lone_kings = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
  struct Case {
    const char* name;
    std::string fen;
    Bytes moves;
  };
  const std::vector<Case> cases = {
      {"rook a1 to a3 through the a2 pawn", "", {0x1A}},
      {"pawn e4 to e6", "", {kE4, 0x00, 0xCF}},
      {"empty slot", lone_kings, {0x11}},
      {"knight code 0", "", {0x60}},
      {"knight code 9", "", {0x69}},
      {"knight off the board", "", {0x21}},  // b1 - 17
      {"bishop off the board", "", {0x3F}},  // c1 + (7 - 2) * -7
      {"king off the board", "4k3/8/8/8/8/8/8/K7 w - - 0 1", {0x01}},  // a1 - 9
      {"missing NAG byte", "", {kE4, 11}},
  };
  for (const Case& c : cases) {
    Record r;
    r.fen = c.fen;
    r.moves = c.moves;
    r.end_marker = c.moves.back() != 11;
    const Decoded d = decode(r.bytes());
    EXPECT_EQ(d.state.counters.errors, 1u) << c.name;
    EXPECT_EQ(d.state.counters.games, 0u) << c.name;
  }
  Record last_rank;
  last_rank.fen = "8/4P3/8/8/8/8/k7/4K3 w - - 0 1";
  put(last_rank.moves, {0x11});  // slot 1 pawn e7 code 1: e8 without promotion
  EXPECT_EQ(decode(last_rank.bytes()).state.counters.errors, 1u);
  last_rank.moves = {0x14};  // code 4: e8=Q
  const Decoded promoted = decode(last_rank.bytes());
  ASSERT_EQ(promoted.state.counters.games, 1u);
  EXPECT_EQ(main_line_text(promoted.row()), "e7e8q");
  EXPECT_TRUE(promoted.row().has_promo_w);
}

TEST(ScidGame, StartPositionFromFen) {
  Record bad;
  bad.fen = "not a fen";
  put(bad.moves, {kE4});
  const Decoded failed = decode(bad.bytes());
  EXPECT_EQ(failed.state.counters.errors, 1u);
  EXPECT_EQ(failed.state.next_game_id, 1);  // failed before its moves: no id used

  // A FEN that runs to the record's end: the game has no moves.
  Bytes open = {0, 1};
  put_text(open, "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
  const Decoded d = decode(open);
  ASSERT_EQ(d.state.counters.games, 1u);
  EXPECT_EQ(d.row().starting_fen, "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
  EXPECT_TRUE(d.row().move_tree.empty());

  // Black to move from a set-up: black's list is used first.
  Record black;
  black.fen = "4k3/4p3/8/8/8/8/4P3/4K3 b - - 0 1";
  put(black.moves, {0x1F, 0x1F});  // e7-e5, e2-e4 (slot 1 of each side)
  const Decoded b = decode(black.bytes());
  ASSERT_EQ(b.state.counters.games, 1u);
  EXPECT_EQ(main_line_text(b.row()), "e7e5 e2e4");
}

TEST(ScidGame, PieceListOfASetUpPosition) {
  // A position with more than 16 pieces of one side keeps the first 16 it meets.
  const chess::FenResult many =
      chess::Board::from_fen("4k3/8/8/8/QQQQQQQQ/QQQQQQQQ/PPPPPPPP/4K3 w - - 0 1", chess::CastlingMode::kStandard);
  if (many.board) {
    const PieceList list = build_piece_list(*many.board, chess::kWhite);
    EXPECT_EQ(list.used, 16);
    EXPECT_NE(list.slots[0].code, kScidKing);  // the king came too late
  }
  const chess::Board b = *chess::Board::from_fen("r3k3/1p6/8/8/8/8/8/4K2R w - - 0 1", chess::CastlingMode::kStandard).board;
  const PieceList black = build_piece_list(b, chess::kBlack);
  ASSERT_EQ(black.used, 3);
  EXPECT_EQ(black.slots[0].code, kScidKing);
  EXPECT_EQ(black.slots[0].square, chess::make_square(4, 7));
  EXPECT_EQ(black.slots[1].code, kScidRook);  // the rook on a8 came first and moved for the king
  EXPECT_EQ(black.slots[1].square, chess::make_square(0, 7));
  EXPECT_EQ(black.slots[2].code, kScidPawn);
  const PieceList white = build_piece_list(b, chess::kWhite);
  ASSERT_EQ(white.used, 2);
  EXPECT_EQ(white.slots[0].code, kScidKing);
  EXPECT_EQ(white.slots[1].square, chess::make_square(7, 0));
  EXPECT_EQ(white.slots[2].square, kEmptySlot);
}

TEST(ScidGame, MoveCountStopsAt32767) {
  Record r;
  for (int i = 0; i < 10000; ++i) put(r.moves, {0x67, 0x61, 0x62, 0x68});  // Nf3 Nf6 Ng1 Ng8
  const Decoded d = decode(r.bytes());
  ASSERT_EQ(d.state.counters.games, 1u);
  EXPECT_EQ(d.row().move_count, 32767);
  EXPECT_EQ(d.state.counters.moves, 40000u);
}

TEST(ScidGame, GameIdsFollowTheOffsetAndStopBeforeTheLargest) {
  Record r;
  put(r.moves, {kE4});
  const Bytes bytes = r.bytes();
  ScidIndexEntry e;
  e.game_length = static_cast<uint32_t>(bytes.size());
  ScidDecodeRun state(2147483646, true);
  decode_scid_into(state, e, {}, bytes);
  ASSERT_EQ(state.game_rows.size(), 1u);
  EXPECT_EQ(state.game_rows[0].game_id, 2147483647);
  EXPECT_FALSE(state.ids_exhausted);
  decode_scid_into(state, e, {}, bytes);
  EXPECT_TRUE(state.ids_exhausted);
  EXPECT_EQ(state.game_rows.size(), 1u);
}

}  // namespace
}  // namespace tavrik
