// One ChessBase game record into a row, read from a source held in memory: truncation and
// its issues, drops and their ids, the result map, the columns, and the annotations as they
// reach the builder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "chessbase/convert/convert_game.h"
#include "core/chessbase/convert_fake_source.h"
#include "support/chessbase/recorded_import.h"

namespace tavrik::chessbase {
namespace {

using convert_test::board_of;
using convert_test::FakeRecord;
using convert_test::FakeSource;
using convert_test::game_record;

// Serves both as the start of games and as the expected starting_fen column, so it has to be
// spelled exactly as the converter writes it.
constexpr const char* kBlackToMove = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1";

// `plies` main-line plies of knights going back and forth, from either side.
std::string shuffle(int plies, bool black_first) {
  const char* white[] = {"g1f3", "f3g1"};
  const char* black[] = {"g8f6", "f6g8"};
  std::string out;
  for (int p = 0; p < plies; ++p) {
    // The side to move follows from the parity of p, flipped when Black begins.
    const bool white_moves = (p % 2 == 0) != black_first;
    // Each side goes out on its first turn and back on its second, so the position repeats after
    // four plies: g1f3 g8f6 f3g1 f6g8. Any length therefore stays legal.
    const int turn = p / 2 % 2;
    if (!out.empty()) out += ' ';
    out += white_moves ? white[turn] : black[turn];
  }
  return out;
}

// Spells out the fields of an import issue, so that one string comparison checks their number,
// order and content. No issues give an empty string.
std::string issues_text(const std::vector<Issue>& issues) {
  std::string out;
  for (const Issue& i : issues) {
    if (!out.empty()) out += "; ";
    out += i.issue_class + "/" + i.action + " game " + std::to_string(i.game) + " detail " +
           std::to_string(i.detail) + " ply " + std::to_string(i.ply) + " offset " +
           std::to_string(i.offset) + ": " + i.message;
  }
  return out;
}

// A game of `plies` main-line plies and the move count its index entry claims, with the truncated
// total and the issues that must follow. `damage` stands for what the decoder reported on the way.
struct TruncationCase {
  const char* name;
  bool black_first;
  int plies;
  const char* variation;  // played after the first main-line move
  uint8_t recorded_moves;
  std::vector<DecodeIssue> damage;
  uint64_t truncated;
  const char* issues;
};

class Truncation : public testing::TestWithParam<TruncationCase> {};

TEST_P(Truncation, CountsAndRecordsWhatTheIndexPromised) {
  const TruncationCase& c = GetParam();
  FakeSource source;
  std::string moves = shuffle(c.plies, c.black_first);
  // The first space follows the first main-line move, so the variation lands right behind it. That
  // needs a main line of at least two plies, since otherwise there is no space to find.
  if (*c.variation) moves.insert(moves.find(' '), std::string(" ( ") + c.variation + " )");
  FakeRecord r = game_record(moves, c.recorded_moves);
  // An arbitrary offset that has to reappear in the text of each issue.
  r.header.data_offset = 77;
  if (c.black_first) r.game.start = board_of(kBlackToMove);
  r.game.issues = c.damage;
  source.records.push_back(r);

  test::RecordedImport state;
  test::read_chessbase_records(state, source, 0, 1);
  EXPECT_EQ(state.games, 1u);
  EXPECT_EQ(state.errors, 0u);
  EXPECT_EQ(state.truncated, c.truncated);
  EXPECT_EQ(issues_text(state.issues), c.issues);
  ASSERT_EQ(state.game_rows.size(), 1u);
  // The column counts main-line plies, so a variation must not change it.
  EXPECT_EQ(state.game_rows[0].move_count, c.plies);
}

// The fields are value, plies, position and kind. The value 0xEE appears as detail 238 in the
// expected issues, 12 as the ply and 30 as the blob byte.
const DecodeIssue kOpcode{0xEE, 12, 30, DecodeIssueKind::unknown_opcode};
const DecodeIssue kTrailing{3, 79, 160, DecodeIssueKind::trailing_bytes};

// With 40 moves recorded and White first, 79 plies reach White's 40th move and are enough, while
// 78 end after move 39. With Black first, one ply already fills move 1, so 78 are enough and 77
// are short. Counts 0 and 255 mean unknown and never truncate. When a short game also has decoder
// damage, the damage issues take the action "truncated" and no ply_short issue is added.
INSTANTIATE_TEST_SUITE_P(
    ConvertGame, Truncation,
    testing::Values(
        TruncationCase{"WhiteFirst79Of40", false, 79, "", 40, {}, 0, ""},
        TruncationCase{"WhiteFirst78Of40", false, 78, "", 40, {}, 1,
                       "ply_short/truncated game 1 detail 78 ply 78 offset 77: "
                       "decoded 78 plies, ChessBase recorded 40 moves"},
        TruncationCase{"BlackFirst78Of40", true, 78, "", 40, {}, 0, ""},
        TruncationCase{"BlackFirst77Of40", true, 77, "", 40, {}, 1,
                       "ply_short/truncated game 1 detail 77 ply 77 offset 77: "
                       "decoded 77 plies, ChessBase recorded 40 moves"},
        TruncationCase{"VariationPliesDoNotCount", false, 78, "b1c3 g8f6 c3b1", 40, {}, 1,
                       "ply_short/truncated game 1 detail 78 ply 78 offset 77: "
                       "decoded 78 plies, ChessBase recorded 40 moves"},
        TruncationCase{"UnknownCountZero", false, 3, "", 0, {kOpcode}, 0,
                       "unknown_opcode/slack game 1 detail 238 ply 12 offset 77: at blob byte 30"},
        TruncationCase{"UnknownCount255", false, 3, "", 255, {kOpcode, kTrailing}, 0,
                       "unknown_opcode/slack game 1 detail 238 ply 12 offset 77: at blob byte 30; "
                       "trailing_bytes/slack game 1 detail 3 ply 79 offset 77: at blob byte 160"},
        TruncationCase{"TruncatedWithDamage", false, 20, "", 40, {kOpcode, kTrailing}, 1,
                       "unknown_opcode/truncated game 1 detail 238 ply 12 offset 77: at blob byte 30; "
                       "trailing_bytes/truncated game 1 detail 3 ply 79 offset 77: at blob byte 160"}),
    [](const testing::TestParamInfo<TruncationCase>& info) { return std::string(info.param.name); });

// Two records that yield no game are treated differently. A guiding text vanishes without a count,
// an issue or a game number. A decode error counts as an error and takes a game number, but no id.
TEST(ConvertGame, DecodeErrorAndGuidingTextAreDroppedBeforeAnId) {
  FakeSource source;
  source.name_files.players = {{1, "Kasparov, Garry"}, {2, "Karpov, Anatoly"}};
  source.name_files.tournaments[4].title = "Moscow";
  FakeRecord text = game_record("");
  text.error = "Guiding text entry (not a game)";
  FakeRecord broken = game_record("");
  broken.error = "Game record cut short";
  broken.header.white = 1;
  broken.header.black = 2;
  broken.header.tournament = 4;
  broken.header.date = 19851109;
  // 1 << 33 does not fit in 32 bits, so the reported offset stops at 4294967295.
  broken.header.data_offset = uint64_t{1} << 33;  // saturates
  source.records = {text, broken, game_record("e2e4"), text};

  // The argument is the last id already in use, so the first game stored here gets 11.
  test::RecordedImport state(10);
  test::read_chessbase_records(state, source);

  EXPECT_EQ(state.games, 1u);
  EXPECT_EQ(state.errors, 1u);
  EXPECT_EQ(state.moves, 1u);
  // The broken record is number 1 although a guiding text precedes it. Names, title and date from
  // the header go into the brackets so that the game can be found again.
  EXPECT_EQ(state.stderr_lines,
            std::vector<std::string>{"game 1: decode error at cbg_offset 4294967295: Game record cut "
                                     "short [Kasparov, Garry vs Karpov, Anatoly (Moscow, 1985.11.09)]"});
  EXPECT_EQ(issues_text(state.issues),
            "decode/dropped game 1 detail 0 ply 0 offset 4294967295: Game record cut short");
  EXPECT_EQ(state.issues[0].desc, "Kasparov, Garry vs Karpov, Anatoly (Moscow, 1985.11.09)");
  // The decode error used no id; the game after it is game 2.
  ASSERT_EQ(state.game_rows.size(), 1u);
  EXPECT_EQ(state.game_rows[0].game_id, 11);
  EXPECT_EQ(state.next_game_id, 12);
  // Numbers 1 and 2 went to the broken record and the good game. The guiding text at the end took
  // none.
  EXPECT_EQ(state.next_game_number(), 3u);
}

// Decoding succeeds here and the failure comes when the moves are replayed. By then the id has
// been given out, so it stays used and leaves a gap.
TEST(ConvertGame, GameDroppedInReplayKeepsItsIdAndIsOnlyADrop) {
  FakeSource source;
  source.name_files.players = {{1, "Tal"}};
  source.name_files.tournaments[0].title = "Riga";
  // The third ply is not legal, the index promises 40 moves and the decoder saw damage:
  // none of that counts once the game is dropped.
  FakeRecord bad = game_record("e2e4 e7e5 e4e5 g8f6", 40);
  bad.header.white = 1;
  bad.header.data_offset = 500;
  bad.game.issues = {kOpcode};
  source.records = {game_record("d2d4"), bad, game_record("c2c4"), game_record("g1f3")};

  test::RecordedImport state;
  test::read_chessbase_records(state, source);

  ASSERT_EQ(state.game_rows.size(), 3u);
  EXPECT_EQ(state.game_rows[0].game_id, 1);
  // Id 2 belongs to the dropped game and is not handed to the next one.
  EXPECT_EQ(state.game_rows[1].game_id, 3);
  EXPECT_EQ(state.game_rows[2].game_id, 4);
  EXPECT_EQ(state.games, 3u);
  EXPECT_EQ(state.errors, 1u);
  // The dropped game has fewer plies than the 40 moves promised, yet it must not also count as
  // truncated.
  EXPECT_EQ(state.truncated, 0u);
  // One ply from each of the three stored games. The legal plies before the bad one are not
  // counted.
  EXPECT_EQ(state.moves, 3u);
  // The game has no black player, so nothing stands between "vs " and the bracket.
  EXPECT_EQ(state.stderr_lines,
            std::vector<std::string>{"game 2: move encoding error at cbg_offset 500 [Tal vs  (Riga)]"});
  // A single issue: neither a ply_short nor the decoder's unknown_opcode may appear beside it.
  EXPECT_EQ(issues_text(state.issues),
            "move_encode/dropped game 2 detail 0 ply 0 offset 500: move encoding failed");
}

// Ids are 32-bit signed. The import may hand out the largest value, but must stop instead of
// wrapping when one more is needed.
TEST(ConvertGame, NoIdPastTheLargestIsGiven) {
  FakeSource source;
  source.records = {game_record("e2e4"), game_record("d2d4")};
  test::RecordedImport state(std::numeric_limits<int32_t>::max() - 1);
  test::read_chessbase_records(state, source, 0, 1);
  ASSERT_EQ(state.game_rows.size(), 1u);
  EXPECT_EQ(state.game_rows[0].game_id, std::numeric_limits<int32_t>::max());
  // Using up the last id is not yet a failure. The flag is set by the next game that asks for one.
  EXPECT_FALSE(state.ids_exhausted);

  // The read reports failure, and the rows and totals below stay as they were after the first
  // game.
  EXPECT_FALSE(test::read_chessbase_records(state, source, 1, 1));
  EXPECT_TRUE(state.ids_exhausted);
  EXPECT_EQ(state.game_rows.size(), 1u);
  EXPECT_EQ(state.games, 1u);
  EXPECT_EQ(state.moves, 1u);
}

// The same records are read with one worker and with five. Ids, issues, messages and rows must
// come out the same, so the result may not depend on which worker finishes first.
TEST(ConvertGame, RecordsConvertedOnSeveralWorkersComeAsIfInOrder) {
  FakeSource source;
  // A pawn cannot go from e2 to e5, so this record decodes but fails in replay and uses up an id.
  FakeRecord bad = game_record("e2e5");
  FakeRecord text = game_record("");
  text.error = "Guiding text";
  FakeRecord broken = game_record("");
  broken.error = "damaged";
  // Enough rounds for several blocks of records.
  constexpr uint64_t kRounds = 30;
  for (uint64_t round = 0; round < kRounds; ++round) {
    // A round covers the possible outcomes: truncated, dropped with its id kept, skipped, dropped
    // without an id, and stored whole.
    for (const FakeRecord& r :
         {game_record("e2e4", 40), bad, text, broken, game_record("d2d4 d7d5")})
      source.records.push_back(r);
  }

  const auto read_on = [&](const char* workers) {
    test::RecordedImport state(100);
    // The variable is set just around the read and removed afterwards, so the worker count does
    // not leak into other tests.
    setenv("TAVRIK_IMPORT_WORKERS", workers, 1);
    test::read_chessbase_records(state, source);
    unsetenv("TAVRIK_IMPORT_WORKERS");
    return state;
  };
  const test::RecordedImport in_order = read_on("1");
  const test::RecordedImport committed = read_on("5");

  EXPECT_EQ(issues_text(committed.issues), issues_text(in_order.issues));
  EXPECT_EQ(committed.stderr_lines, in_order.stderr_lines);
  // Two messages a round: one for the game that fails in replay and one for the record that does
  // not decode.
  EXPECT_EQ(committed.stderr_lines.size(), 2 * kRounds);
  ASSERT_EQ(committed.game_rows.size(), 2 * kRounds);
  EXPECT_EQ(committed.game_rows[0].game_id, 101);
  // Id 102 went to the game dropped in replay. The guiding text and the undecodable record of that
  // round used none.
  EXPECT_EQ(committed.game_rows[1].game_id, 103);
  for (uint64_t i = 0; i < committed.game_rows.size(); ++i)
    EXPECT_EQ(committed.game_rows[i].move_tree, in_order.game_rows[i].move_tree) << i;
  // In each round the one-ply game that promises 40 moves is the truncated one.
  EXPECT_EQ(committed.truncated, kRounds);
  EXPECT_EQ(committed.errors, in_order.errors);
  EXPECT_EQ(committed.next_game_id, in_order.next_game_id);
}

// A result code together with the moves that lead to the final position, since the stored result
// can depend on both.
struct ResultCase {
  const char* name;
  uint8_t code;
  const char* moves;
  const char* fen;  // nullptr: the standard start
  GameResult result;
};

class ResultMap : public testing::TestWithParam<ResultCase> {};

TEST_P(ResultMap, CodeAndFinalPosition) {
  const ResultCase& c = GetParam();
  FakeSource source;
  FakeRecord r = game_record(c.moves);
  r.header.result = c.code;
  if (c.fen) r.game.start = board_of(c.fen);
  source.records.push_back(r);
  test::RecordedImport state;
  test::read_chessbase_records(state, source, 0, 1);
  ASSERT_EQ(state.game_rows.size(), 1u);
  EXPECT_EQ(state.game_rows[0].result, c.result);
}

constexpr const char* kWhiteMates = "e2e4 f7f6 d2d4 g7g5 d1h5";
constexpr const char* kBlackMates = "f2f3 e7e5 g2g4 d8h4";
// After b5b6 the queen covers a7, b7 and b8 without attacking a8, so Black has no move and is not
// in check.
constexpr const char* kStalemateFen = "k7/8/8/1Q6/8/8/8/7K w - - 0 1";

// Codes 0, 1 and 2 are refined by the final position: a win becomes a mate and a draw a stalemate
// when the board shows it. Codes 4, 5 and 6 give plain results even when the board shows more.
// Code 3 and the unknown codes give kOther, even after a mate.
INSTANTIATE_TEST_SUITE_P(
    ConvertGame, ResultMap,
    testing::Values(ResultCase{"WhiteWon", 2, "e2e4", nullptr, GameResult::kWhiteWins},
                    ResultCase{"WhiteWonByMate", 2, kWhiteMates, nullptr, GameResult::kWhiteMates},
                    ResultCase{"Draw", 1, "e2e4", nullptr, GameResult::kDraw},
                    ResultCase{"DrawByStalemate", 1, "b5b6", kStalemateFen, GameResult::kStalemate},
                    ResultCase{"BlackWon", 0, "e2e4", nullptr, GameResult::kBlackWins},
                    ResultCase{"BlackWonByMate", 0, kBlackMates, nullptr, GameResult::kBlackMates},
                    ResultCase{"Code4NotRefined", 4, kWhiteMates, nullptr, GameResult::kWhiteWins},
                    ResultCase{"Code5NotRefined", 5, "b5b6", kStalemateFen, GameResult::kDraw},
                    ResultCase{"Code6NotRefined", 6, kBlackMates, nullptr, GameResult::kBlackWins},
                    ResultCase{"NoResult", 3, kWhiteMates, nullptr, GameResult::kOther},
                    ResultCase{"Code7", 7, "e2e4", nullptr, GameResult::kOther},
                    ResultCase{"Code200", 200, "e2e4", nullptr, GameResult::kOther}),
    [](const testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

// Sets distinct values in the header and the name tables, so that a mix-up between columns would
// show.
TEST(ConvertGame, ColumnsFromHeaderAndNames) {
  FakeSource source;
  source.name_files.players = {{1, "Anand, Viswanathan"}, {2, "Topalov"}};
  source.name_files.annotators = {{3, "  Ftacnik,Lubomir , Jr "}};
  source.name_files.tournaments[5].title = "WCh";
  source.name_files.tournaments[5].place = "Sofia";
  FakeRecord r = game_record("e7e5 ( c7c5 ) g1f3");
  r.game.start = board_of(kBlackToMove);
  CbGameHeader& h = r.header;
  h.white = 1;
  h.black = 2;
  h.tournament = 5;
  h.annotator = 3;
  h.date = 20100511;
  h.white_elo = 2787;
  h.eco = 128 * 3 + 5;  // C02: index 2; the sub-code is dropped
  h.round = 12;
  // A zero subround is left out, so the round reads "12" and not "12.0".
  h.subround = 0;
  h.result = 2;
  h.created_at = 1000;
  h.updated_at = 2000;
  GameAnnotations a;
  a.time_control = "40/7200:1800+30";
  r.annotations = a;
  source.records.push_back(r);

  test::RecordedImport state;
  test::read_chessbase_records(state, source, 0, 1);
  ASSERT_EQ(state.game_rows.size(), 1u);
  const GameRow& row = state.game_rows[0];
  EXPECT_EQ(row.event, "WCh");
  EXPECT_EQ(row.site, "Sofia");
  EXPECT_EQ(row.date, 20100511u);
  EXPECT_EQ(row.round, "12");
  EXPECT_EQ(row.white, "Anand, Viswanathan");
  EXPECT_EQ(row.black, "Topalov");
  EXPECT_EQ(row.white_elo, 2787);
  // black_elo was never set in the header, and an absent rating has to be null rather than 0.
  EXPECT_EQ(row.black_elo, std::nullopt);
  EXPECT_EQ(row.eco, "A02");
  // The outer spaces are trimmed and a space is added after the first comma, where it was missing.
  // The space before the second comma stays.
  EXPECT_EQ(row.annotator, "Ftacnik, Lubomir , Jr");
  EXPECT_EQ(row.time_control, "40/7200:1800+30");
  // The main line alone: e7e5 and g1f3. The variation's c7c5 is counted in state.moves below,
  // which is therefore 3.
  EXPECT_EQ(row.move_count, 2);
  // Three moves, the end of the variation and the end of the main line make five.
  EXPECT_EQ(row.move_tree.size(), 5u);
  EXPECT_EQ(row.starting_fen, kBlackToMove);
  EXPECT_EQ(row.tags, std::nullopt);
  EXPECT_EQ(row.headers, std::nullopt);
  EXPECT_EQ(row.created_at, 1000);
  EXPECT_EQ(row.updated_at, 2000);
  EXPECT_EQ(row.min_wp, 8);
  EXPECT_EQ(state.moves, 3u);
}

// The header points to number 9 in three tables that have no such entry. Those columns must be
// null rather than empty text, and the standard start must not be written out as a FEN.
TEST(ConvertGame, AbsentNamesLeaveColumnsOutAndStartPositionGivesNoFen) {
  FakeSource source;
  FakeRecord r = game_record("e2e4");
  r.header.white = 9;
  r.header.annotator = 9;
  r.header.tournament = 9;
  source.records.push_back(r);
  test::RecordedImport state;
  test::read_chessbase_records(state, source, 0, 1);
  ASSERT_EQ(state.game_rows.size(), 1u);
  const GameRow& row = state.game_rows[0];
  EXPECT_EQ(row.white, std::nullopt);
  EXPECT_EQ(row.annotator, std::nullopt);
  EXPECT_EQ(row.event, std::nullopt);
  EXPECT_EQ(row.round, std::nullopt);
  EXPECT_EQ(row.eco, std::nullopt);
  EXPECT_EQ(row.date, std::nullopt);
  EXPECT_EQ(row.starting_fen, std::nullopt);
  EXPECT_EQ(row.time_control, std::nullopt);
}

struct CodeCase {
  const char* name;
  uint16_t eco;
  uint8_t round, subround;
  const char* eco_text;    // nullptr: none
  const char* round_text;  // nullptr: none
};

// Checks the two coded columns together, as neither depends on the other.
class EcoAndRound : public testing::TestWithParam<CodeCase> {};

TEST_P(EcoAndRound, Columns) {
  const CodeCase& c = GetParam();
  FakeSource source;
  FakeRecord r = game_record("e2e4");
  r.header.eco = c.eco;
  r.header.round = c.round;
  r.header.subround = c.subround;
  source.records.push_back(r);
  test::RecordedImport state;
  test::read_chessbase_records(state, source, 0, 1);
  ASSERT_EQ(state.game_rows.size(), 1u);
  // Turns a table's nullptr into an absent value, so that one comparison covers both the text and
  // its absence.
  const auto text = [](const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; };
  EXPECT_EQ(state.game_rows[0].eco, text(c.eco_text));
  EXPECT_EQ(state.game_rows[0].round, text(c.round_text));
}

// The ECO index is eco / 128 - 1. 128 and 255 both give 0, A00; 64127 gives 499, E99; 64128 gives
// 500, past the last code; below 128 there is none. Round 0 leaves the column null even when a
// subround is set.
INSTANTIATE_TEST_SUITE_P(ConvertGame, EcoAndRound,
                         testing::Values(CodeCase{"A00Round3", 128, 3, 0, "A00", "3"},
                                         CodeCase{"A00SubcodeRound3Sub2", 255, 3, 2, "A00", "3.2"},
                                         CodeCase{"E99NoRound", 64127, 0, 4, "E99", nullptr},
                                         CodeCase{"PastE99", 64128, 1, 1, nullptr, "1.1"},
                                         CodeCase{"Below128", 127, 255, 255, nullptr, "255.255"},
                                         CodeCase{"Zero", 0, 0, 0, nullptr, nullptr}),
                         [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// The annotation rows of a single converted game, as "move_id: starting | comment | nags".
std::vector<std::string> annotation_texts(const test::RecordedImport& state) {
  std::vector<std::string> out;
  for (const AnnotationRow a : state.annotation_rows) {
    std::string s = std::to_string(a.move_id) + ": ";
    // "-" marks an absent text, so it differs from one that is present but empty.
    s.append(a.starting_comment.value_or("-")).append(" | ").append(a.comment.value_or("-")).append(" |");
    if (a.nags)
      for (uint8_t n : *a.nags) {
        s += ' ';
        s += std::to_string(n);
      }
    out.push_back(s);
  }
  return out;
}

// Converts one game from the standard start with the given annotations and returns its rows as
// text. Annotation keys count plies from 1 with 0 for the game start, while move ids count from 0
// and include variation ends.
std::vector<std::string> convert_annotated(const std::string& moves, GameAnnotations annotations) {
  FakeSource source;
  FakeRecord r = game_record(moves);
  r.annotations = std::move(annotations);
  source.records.push_back(r);
  test::RecordedImport state;
  test::read_chessbase_records(state, source, 0, 1);
  // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_EQ(state.games, 1u);
  for (const AnnotationRow a : state.annotation_rows) EXPECT_EQ(a.game_id, 1);
  return annotation_texts(state);
}

// Key 0 has no move of its own, so its nags are put behind those of the first move, without
// repeats: {4, 1} with {1} stays 4 1, and {4} with {1} also becomes 4 1.
TEST(ConvertGame, NagsOfTheGameStartJoinTheFirstMove) {
  GameAnnotations a;
  a.by_move[0].nags = std::vector<uint8_t>{1};
  a.by_move[1].nags = std::vector<uint8_t>{4, 1};
  a.by_move[2].nags = std::vector<uint8_t>{2};
  EXPECT_EQ(convert_annotated("e2e4 e7e5", a), (std::vector<std::string>{"0: - | - | 4 1", "1: - | - | 2"}));

  a.by_move[1].nags = std::vector<uint8_t>{4};
  EXPECT_EQ(convert_annotated("e2e4 e7e5", a), (std::vector<std::string>{"0: - | - | 4 1", "1: - | - | 2"}));

  // A first move without an entry gets them alone; later moves never do.
  a.by_move.erase(1);
  a.by_move.erase(2);
  a.by_move[0].nags = std::vector<uint8_t>{1, 13};
  a.by_move[3].comment = "later";
  EXPECT_EQ(convert_annotated("e2e4 e7e5 g1f3", a),
            (std::vector<std::string>{"0: - | - | 1 13", "2: - | later |"}));

  // A null move as the first ply takes them too.
  EXPECT_EQ(convert_annotated("-- e7e5 g1f3", a),
            (std::vector<std::string>{"0: - | - | 1 13", "2: - | later |"}));
}

// The game start's starting comment, its comment and its commands come first, followed by the
// first move's own starting comment. The first move's comment stays in its own column with its
// commands behind it.
TEST(ConvertGame, TextsAndCommandsOfTheGameStartBecomeTheFirstStartingComment) {
  GameAnnotations a;
  MoveAnnotation& start = a.by_move[0];
  start.starting_comment = "Before";
  start.comment = "Intro";
  // Square 24 is a4 (3 * 8 + 0) and colour 0 is written G, which gives Ga4.
  start.commands = {PgnCommand::Squares{{{0, 24}}}};
  MoveAnnotation& first = a.by_move[1];
  first.starting_comment = "own";
  first.comment = "Best";
  // Colour 2 is written R and squares 12 and 28 are e2 and e4. 3725 seconds are 1 hour, 2 minutes
  // and 5 seconds.
  first.commands = {PgnCommand::Arrows{{{2, 12, 28}}}, PgnCommand::Clock{3725}};
  a.by_move[2].commands = {PgnCommand::Squares{{{1, 36}}}};
  a.by_move[3].comment = "";  // an empty text adds nothing
  EXPECT_EQ(convert_annotated("e2e4 e7e5 g1f3", a),
            (std::vector<std::string>{
                "0: Before Intro [%csl Ga4] own | Best [%cal Re2e4] [%clk 1:02:05] |",
                "1: - | [%csl Ye5] |"}));
}

// With by_move empty, the values that belong to the whole game must still reach the row: the time
// control its own column and the clock a header, 5400 seconds as 1:30:00. No annotation rows
// result.
TEST(ConvertGame, AnnotationsWithoutMovesStillGiveTimeControlAndClocks) {
  FakeSource source;
  FakeRecord r = game_record("e2e4");
  GameAnnotations a;
  a.white_clock = 5400;
  a.time_control = "5400+30";
  r.annotations = a;
  source.records.push_back(r);
  test::RecordedImport state;
  test::read_chessbase_records(state, source, 0, 1);
  ASSERT_EQ(state.game_rows.size(), 1u);
  EXPECT_EQ(state.game_rows[0].time_control, "5400+30");
  ASSERT_TRUE(state.game_rows[0].headers);
  EXPECT_EQ(*state.game_rows[0].headers,
            (std::vector<std::pair<std::string, std::string>>{{"WhiteClock", "1:30:00"}}));
  EXPECT_TRUE(state.annotation_rows.empty());
}

// Keys skip the variation's brackets but ids do not skip its end. Key 3 (c7c5) is id 2, while key
// 4 (g1f3) is id 4. A fixed shift of one would put "back" on the variation's end.
TEST(ConvertGame, AnnotationsFollowTheirMovesIntoVariations) {
  GameAnnotations a;
  a.by_move[2].comment = "main";
  a.by_move[3].starting_comment = "instead";
  a.by_move[3].nags = std::vector<uint8_t>{5};
  a.by_move[4].comment = "back";
  // Ids: e4 0, e5 1, c5 2, variation end 3, Nf3 4, main line end 5.
  EXPECT_EQ(convert_annotated("e2e4 e7e5 ( c7c5 ) g1f3", a),
            (std::vector<std::string>{"1: - | main |", "2: instead | - | 5", "4: - | back |"}));
}

}  // namespace
}  // namespace tavrik::chessbase

namespace tavrik::chessbase {
namespace {

// Checks the records before the import loop has numbered them, one for each way a record can turn
// out.
TEST(ConvertGame, HandsOverAsImportLoopRecords) {
  chessbase::GameDecodeScratch scratch;
  FakeSource source;
  source.name_files.players = {{1, "Tal"}};
  // Promises 40 moves as well, so the test shows that failing in replay outweighs being short.
  FakeRecord bad = game_record("e2e4 e7e5 e4e5", 40);
  bad.header.white = 1;
  bad.header.data_offset = 9;
  bad.annotation_warning = "warning: damaged notes";
  FakeRecord text = game_record("");
  text.error = "Guiding text entry (not a game)";
  FakeRecord broken = game_record("");
  broken.error = "damaged";
  source.records = {game_record("e2e4 ( d2d4 ) e7e5", 40), bad, text, broken};

  std::vector<SourceRecord> records(source.records.size());
  for (uint64_t i = 0; i < source.records.size(); ++i)
    fill_source_record(convert_chessbase_record(source, i, source.records[i].header, scratch),
                       records[i]);

  // The reader leaves the numbers to the loop: issues say game 0, a dropped game's notice
  // is its message without the number.
  const SourceRecord& ok = records[0];
  EXPECT_EQ(ok.kind, RecordKind::truncated_game);
  // The variation's d2d4 is counted here, but not in move_count below.
  EXPECT_EQ(ok.moves, 3u);
  EXPECT_EQ(ok.row.move_count, 2);
  EXPECT_TRUE(ok.notices.empty());
  ASSERT_EQ(ok.issues.size(), 1u);
  EXPECT_EQ(ok.issues[0].issue_class, "ply_short");
  EXPECT_EQ(ok.issues[0].game, 0u);

  const SourceRecord& replay = records[1];
  EXPECT_EQ(replay.kind, RecordKind::dropped_keeping_id);
  EXPECT_EQ(replay.moves, 0u);
  // The reader's warning travels with the record, before the game's own message.
  ASSERT_EQ(replay.notices.size(), 2u);
  EXPECT_EQ(replay.notices[0].kind, RecordNotice::Kind::warning);
  EXPECT_EQ(replay.notices[0].message, "warning: damaged notes");
  EXPECT_EQ(replay.notices[1].kind, RecordNotice::Kind::game);
  // The same text as on stderr, without the "game N: " in front, which depends on a number not
  // known yet. The missing title leaves the brackets empty.
  EXPECT_EQ(replay.notices[1].message, "move encoding error at cbg_offset 9 [Tal vs  ()]");
  ASSERT_EQ(replay.issues.size(), 1u);
  EXPECT_EQ(replay.issues[0].issue_class, "move_encode");
  EXPECT_EQ(replay.issues[0].game, 0u);

  const SourceRecord& skipped = records[2];
  // A guiding text is neither an error nor a game, so the loop gets nothing to report or to count.
  EXPECT_EQ(skipped.kind, RecordKind::nothing);
  EXPECT_TRUE(skipped.issues.empty());
  EXPECT_TRUE(skipped.notices.empty());

  const SourceRecord& undecoded = records[3];
  // Unlike dropped_keeping_id above, this kind tells the loop that no id was used.
  EXPECT_EQ(undecoded.kind, RecordKind::dropped);
  ASSERT_EQ(undecoded.notices.size(), 1u);
  EXPECT_EQ(undecoded.notices[0].message, "decode error at cbg_offset 0: damaged [ vs  ()]");
  ASSERT_EQ(undecoded.issues.size(), 1u);
  EXPECT_EQ(undecoded.issues[0].action, "dropped");
  EXPECT_EQ(undecoded.issues[0].game, 0u);
}

}  // namespace
}  // namespace tavrik::chessbase
