// The PGN game writer: tag section, movetext with numbers, NAGs, comments, variations and
// null moves, results, and the skip reason of an unplayable code.
#include <gtest/gtest.h>

#include "notation/fen_lenient.h"
#include "pgn_writer/pgn_game_writer.h"
#include "pgn_writer/tag_section.h"
#include "pgn_writer_test_games.h"

namespace tavrik {
namespace {

using test::game_from;

// The tags that stand ahead of Result, as written for a game without values. Result is left out
// because it varies, so the test appends it.
constexpr const char* kSevenTags =
    "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n[Black \"?\"]\n";

// The movetext line of a formatted game (the line after the empty line).
std::string movetext_of(const ExportGame& g) {
  const FormattedGame f = format_pgn_game(g);
  EXPECT_FALSE(f.skipped) << f.text;
  const size_t blank = f.text.find("\n\n");
  EXPECT_NE(blank, std::string::npos);
  EXPECT_TRUE(f.text.ends_with("\n\n"));
  // The 4 taken off the length are the two line feeds after the tags and the two that close the
  // game, which leaves the moves and the result token.
  return f.text.substr(blank + 2, f.text.size() - blank - 4);
}

// Replaces all annotations of the game at once, so a second call on the same game would drop the
// entries of the first. Each entry pairs a move id with its annotation.
void annotate(ExportGame& g, std::vector<ExportAnnotations::Entry> entries) {
  g.annotations = ExportAnnotations(std::move(entries));
}

// The fields are, in order, the NAG numbers, the comment after the move and the comment before it.
ExportAnnotation comment(std::string text) { return ExportAnnotation{{}, std::move(text), std::nullopt}; }
ExportAnnotation starting(std::string text) { return ExportAnnotation{{}, std::nullopt, std::move(text)}; }

TEST(PgnGameWriter, GameWithoutMoves) {
  ExportGame g;
  g.result = GameResult::kWhiteMates;
  EXPECT_EQ(format_pgn_game(g).text, std::string(kSevenTags) + "[Result \"1-0\"]\n\n1-0\n\n");
}

// Several codes share one token, so mate and stalemate leave no trace in it. The Result tag and
// the end of the movetext must agree.
TEST(PgnGameWriter, ResultTokens) {
  const std::pair<GameResult, const char*> cases[] = {
      {GameResult::kOther, "*"},      {GameResult::kWhiteWins, "1-0"}, {GameResult::kWhiteMates, "1-0"},
      {GameResult::kBlackWins, "0-1"}, {GameResult::kBlackMates, "0-1"}, {GameResult::kDraw, "1/2-1/2"},
      {GameResult::kStalemate, "1/2-1/2"}, {GameResult::kAbsent, "*"}};
  for (const auto& [code, text] : cases) {
    ExportGame g = game_from("e4", code);
    const std::string out = format_pgn_game(g).text;
    EXPECT_NE(out.find(std::string("[Result \"") + text + "\"]"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with(std::string("1. e4 ") + text + "\n\n")) << out;
  }
}

TEST(PgnGameWriter, Dates) {
  const std::pair<std::optional<uint32_t>, const char*> cases[] = {
      {19991231, "1999.12.31"}, {20240000, "2024.??.??"}, {std::nullopt, "????.??.??"},
      {10000, "0001.??.??"},   {1231, "????.12.31"},     {123456789, "12345.67.89"}, {0, "????.??.??"}};
  for (const auto& [date, text] : cases) EXPECT_EQ(pgn_date_text(date), text);
}

TEST(PgnGameWriter, FullTagSectionInOrder) {
  ExportGame g = game_from("e4");
  g.event = "Ev";
  g.site = "Si";
  g.date = 20010203;
  g.round = "3";
  g.white = "W";
  g.black = "B";
  g.result = GameResult::kDraw;
  g.starting_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  g.eco = "B00";
  g.white_elo = 2500;
  g.black_elo = 2400;
  g.annotator = "An";
  g.time_control = "40/9000";
  g.tags = std::vector<std::string>{"label"};
  // Event and ECO already come from the game's own fields, so these pairs must not add a second
  // tag. Neither the Tags pair nor the label in g.tags reaches the output. Variant passes because
  // this FEN is not a Chess960 one, so the writer adds no Variant itself.
  g.headers = std::vector<std::pair<std::string, std::string>>{
      {"Event", "no"}, {"ECO", "no"}, {"Tags", "no"}, {"Opening", "French"}, {"Variant", "from header"}};
  EXPECT_EQ(format_pgn_game(g).text,
            "[Event \"Ev\"]\n[Site \"Si\"]\n[Date \"2001.02.03\"]\n[Round \"3\"]\n[White \"W\"]\n[Black \"B\"]\n"
            "[Result \"1/2-1/2\"]\n[SetUp \"1\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n"
            "[ECO \"B00\"]\n[WhiteElo \"2500\"]\n[BlackElo \"2400\"]\n[Annotator \"An\"]\n[TimeControl \"40/9000\"]\n"
            "[Opening \"French\"]\n[Variant \"from header\"]\n\n1. e4 1/2-1/2\n\n");
}

TEST(PgnGameWriter, HeaderPairsFillOnlyWhatTheGameLacks) {
  ExportGame g;
  // ECO and WhiteElo are missing from the game, so the pairs supply them. Round is written even
  // when the game lacks it, as "?", and that keeps the pair out.
  g.headers = std::vector<std::pair<std::string, std::string>>{{"ECO", "A00"}, {"WhiteElo", "10"}, {"Round", "x"}};
  const std::string out = format_pgn_game(g).text;
  EXPECT_NE(out.find("[ECO \"A00\"]\n[WhiteElo \"10\"]\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[Round \"?\"]"), std::string::npos);
  EXPECT_EQ(out.find("[Round \"x\"]"), std::string::npos);
}

TEST(PgnGameWriter, TagValuesAndNamesCannotBreakTheLine) {
  std::string out;
  std::string scratch;
  // In a value, a tab or line feed becomes a space, and a quote or backslash gets a backslash in
  // front.
  write_tag_pair(out, "Note", "a\tb \"q\" back\\slash", scratch);
  EXPECT_EQ(out, "[Note \"a b \\\"q\\\" back\\\\slash\"]\n");
  out.clear();
  // In a name, each unfit byte becomes one underscore: the space gives the first, then the quote,
  // the bracket and the two control bytes give the four at the end. The UTF-8 letters of "Naïve"
  // below stay as they are.
  write_tag_pair(out, "Bad Name\"]\x01\x7f", "v", scratch);
  EXPECT_EQ(out, "[Bad_Name____ \"v\"]\n");
  out.clear();
  write_tag_pair(out, "Naïve", "ünï\ncode", scratch);
  EXPECT_EQ(out, "[Naïve \"ünï code\"]\n");
}

TEST(PgnGameWriter, Chess960Test) {
  // File letters such as HAha count as Chess960 even on the standard start. With KQkq letters the
  // placement decides: the last case has its king on f1. A "-" field, a missing field or a
  // malformed board gives false, and runs of white space separate fields like a single space.
  const std::pair<const char*, bool> cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", true},
      {"rnbq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w K - 0 1", true},   // "K" with the king on g1
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR  w\tKq  - 0 1", false},
      {"rnbqkbnr/pppppppp/8/8/8/8/RNBQKBNR w KQkq - 0 1", false},         // seven ranks
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", false},  // rank 1 too short
      {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - 0 1", true},
  };
  for (const auto& [fen, expected] : cases) EXPECT_EQ(is_chess960_fen(fen), expected) << fen;
  ExportGame g;
  g.starting_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1";
  EXPECT_NE(format_pgn_game(g).text.find("[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1\"]\n"
                                         "[Variant \"Chess960\"]\n"),
            std::string::npos);
}

TEST(PgnGameWriter, NagsCommentsAndAVariation) {
  ExportGame g = game_from("e4 ( d4 d5 ) e5");
  // Ids: e4 0, d4 1, d5 2, end of variation 3, e5 4, end of game 5.
  annotate(g, {{0, ExportAnnotation{{1}, "best", std::nullopt}}});
  // A variation replaces the move before it, so d4 is played from the position before e4 and is
  // move 1 again. The closing bracket separates e5 from e4, so its number is repeated with three
  // dots.
  EXPECT_EQ(movetext_of(g), "1. e4 $1 {best} (1. d4 d5) 1... e5 *");
}

TEST(PgnGameWriter, MoveIdsOfVariationEndsAndTheGameEnd) {
  ExportGame g = game_from("e4 e5 ( d5 ) Nf3 Nc6");
  // Opening a variation takes no id but closing one does: e4 0, e5 1, d5 2, end of variation 3,
  // Nf3 4, Nc6 5, game end 6. The entries are given as 3, 6, 4, so they need not arrive sorted.
  annotate(g, {{3, comment("after the line")}, {6, ExportAnnotation{{14}, "end", std::nullopt}},
               {4, ExportAnnotation{{2, 4}, std::nullopt, std::nullopt}}});
  EXPECT_EQ(movetext_of(g), "1. e4 e5 (1... d5 {after the line}) 2. Nf3 $2 $4 Nc6 $14 {end} *");
}

TEST(PgnGameWriter, StartingComments) {
  ExportGame black = game_from("e4 e5");
  annotate(black, {{1, starting("text")}});
  EXPECT_EQ(movetext_of(black), "1. e4 {text} 1... e5 *");
  ExportGame white = game_from("e4 e5");
  annotate(white, {{0, starting("text")}});
  EXPECT_EQ(movetext_of(white), "{text} 1. e4 e5 *");
  ExportGame blank = game_from("e4 e5");
  // A starting comment of spaces only is dropped. Id 2 is the game end, where no move follows for
  // a starting comment to precede.
  annotate(blank, {{1, starting("  ")}, {2, starting("never written: the game end")}});
  EXPECT_EQ(movetext_of(blank), "1. e4 e5 *");
}

TEST(PgnGameWriter, NumbersAfterCommentsVariationsAndNullMoves) {
  // The null move uses up white's half of move 1, so e5 needs no number and Nf3 is move 2.
  ExportGame g = game_from("-- e5 Nf3 ( d4 ) Nc6");
  EXPECT_EQ(movetext_of(g), "1. -- e5 2. Nf3 (2. d4) 2... Nc6 *");
  ExportGame c = game_from("e4 e5");
  annotate(c, {{0, comment("c")}});
  EXPECT_EQ(movetext_of(c), "1. e4 {c} 1... e5 *");
  ExportGame n = game_from("e4 e5");
  annotate(n, {{0, ExportAnnotation{{3}, std::nullopt, std::nullopt}}});
  EXPECT_EQ(movetext_of(n), "1. e4 $3 e5 *");  // NAGs alone do not bring a number
}

TEST(PgnGameWriter, VariationsNestAndFollowEachOther) {
  // Both ( c5 ... ) and ( e6 ) replace the main line's e5. Closing a variation must bring back the
  // position and move number from before it opened, or the second one would start in the wrong
  // place.
  ExportGame g = game_from("e4 e5 ( c5 Nf3 ( Nc3 ) d6 ) ( e6 ) Nf3");
  EXPECT_EQ(movetext_of(g), "1. e4 e5 (1... c5 2. Nf3 (2. Nc3) 2... d6) (1... e6) 2. Nf3 *");
  // A variation as the first element of a line replays from that line's start.
  ExportGame lead;
  lead.moves = test::codes_from("e4", chess::Board::startpos());
  const auto d4 = test::codes_from("d4", chess::Board::startpos());
  lead.moves.insert(lead.moves.begin(), {VARIATION_START_CODE, d4[0], VARIATION_END_CODE});
  EXPECT_EQ(movetext_of(lead), "(1. d4) 1. e4 *");
}

TEST(PgnGameWriter, CheckAndMateMarksFollowTheStoredStatus) {
  ExportGame g = game_from("f3 e5 g4 Qh4#", GameResult::kBlackMates);
  EXPECT_EQ(movetext_of(g), "1. f3 e5 2. g4 Qh4# 0-1");
  // The mask keeps the low 14 bits and clears the top two, which hold the status. The position is
  // still mate, yet the mark goes, so the writer does not work it out from the board.
  g.moves[3] &= 0x3FFF;  // status cleared: no mark
  EXPECT_EQ(movetext_of(g), "1. f3 e5 2. g4 Qh4 0-1");
}

TEST(PgnGameWriter, CastlingAndPromotion) {
  ExportGame g;
  g.starting_fen = "4k3/1P6/8/8/8/8/8/4K2R w K - 0 1";
  const auto fen = parse_fen_lenient(*g.starting_fen);
  ASSERT_TRUE(fen);
  // The moves are encoded on the board of the FEN, the same one the writer replays them from.
  g.moves = test::codes_from("O-O Kd7 b8=N+", fen->board);
  EXPECT_EQ(movetext_of(g), "1. O-O Kd7 2. b8=N+ *");
}

TEST(PgnGameWriter, BlackToMoveFromAFen) {
  ExportGame g;
  g.starting_fen = "4k3/8/8/8/8/8/8/4K3 b - - 0 23";
  const auto fen = parse_fen_lenient(*g.starting_fen);
  ASSERT_TRUE(fen);
  // The FEN's move number 23 sets the first number, with three dots because black moves first. The
  // count rises after black's move, so Kd2 is 24.
  g.moves = test::codes_from("Kd7 Kd2", fen->board);
  EXPECT_EQ(movetext_of(g), "23... Kd7 24. Kd2 *");
}

TEST(PgnGameWriter, UnplayableCodesSkipTheGame) {
  ExportGame g;
  // A skipped game carries the reason in its text in place of PGN: the place of the code, its
  // value in hex and the position it failed in.
  g.moves = {0x0000};
  const FormattedGame f = format_pgn_game(g);
  EXPECT_TRUE(f.skipped);
  EXPECT_EQ(f.text, "move 0 (0x0000) cannot be played from rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

  ExportGame v = game_from("e4");
  v.moves.insert(v.moves.end(), {VARIATION_START_CODE, 0x0D24 /* e2e4 again: fine */, VARIATION_END_CODE});
  v.moves[2] = 0x1234;  // the first move of the variation
  const FormattedGame fv = format_pgn_game(v);
  // The 2 in the message is the index into moves and counts the variation start, whereas the
  // annotation id of this move would be 1. The position named is the one before e4, since the
  // variation replaces that move.
  EXPECT_TRUE(fv.skipped);
  EXPECT_EQ(fv.text, "move 2 (0x1234) cannot be played from rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

  // An unreadable FEN replays from the standard start but keeps its tags.
  ExportGame bad_fen = game_from("e4");
  bad_fen.starting_fen = "not a fen";
  const std::string out = format_pgn_game(bad_fen).text;
  EXPECT_NE(out.find("[SetUp \"1\"]\n[FEN \"not a fen\"]\n"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("\n1. e4 *\n\n"));
}

TEST(PgnGameWriter, CommentOnlyGameAndEndAnnotationsAreTrimmed) {
  ExportGame g;
  // Without moves the game end has id 0. A closing brace inside the text would end the PGN comment
  // early, so braces are written as parentheses.
  annotate(g, {{0, ExportAnnotation{{10}, "{final}", std::nullopt}}});
  EXPECT_EQ(movetext_of(g), "$10 {(final)} *");
}

// A writer that called itself for each variation would need 200000 nested calls here.
TEST(PgnGameWriter, DeepNestingUsesNoCallStack) {
  // 200000 nested variations of alternating first moves.
  ExportGame g = game_from("e4");
  const auto d4 = test::codes_from("d4", chess::Board::startpos());
  const auto e4 = g.moves;
  constexpr int kDepth = 200000;
  for (int i = 0; i < kDepth; ++i) {
    g.moves.push_back(VARIATION_START_CODE);
    // Each variation replaces the first move of the line around it, so every one of these moves is
    // played from the start position: d4 in place of the game's e4, then e4 in place of that d4,
    // and so on.
    g.moves.push_back(i % 2 ? e4[0] : d4[0]);
  }
  for (int i = 0; i < kDepth; ++i) g.moves.push_back(VARIATION_END_CODE);
  const FormattedGame f = format_pgn_game(g);
  ASSERT_FALSE(f.skipped);
  EXPECT_TRUE(f.text.ends_with(std::string(kDepth, ')') + " *\n\n"));
}

// One thread's buffers carry nothing from one game to the next: a game skipped in the
// middle of a variation, one left with open variations and long tag values, then short
// games, each formatted as alone.
TEST(PgnGameWriter, ReusedScratchLeavesNoTrace) {
  ExportGame unplayable = game_from("e4");
  unplayable.moves.insert(unplayable.moves.end(),
                          {VARIATION_START_CODE, 0x1234, VARIATION_END_CODE});
  ExportGame nested = game_from("e4 ( d4 d5 ( c5 ) ) e5 Nf3 ( Nc3 )");
  nested.white = std::string(300, 'w') + "\t" + std::string(300, 'x');
  // Id 4 is the end of the inner variation: e4 0, d4 1, d5 2, c5 3, then its closing.
  annotate(nested,
           {{0, comment("long comment")}, {4, ExportAnnotation{{1, 2}, "c", std::nullopt}}});
  ExportGame plain = game_from("d4");
  plain.black = "B";
  ExportGame empty;
  // Each game that could leave something behind is followed by one that would show it: the skipped
  // game by nested, and nested by the short plain both times.
  const ExportGame* order[] = {&unplayable, &nested, &plain, &empty, &nested, &plain};
  PgnWriteScratch scratch;
  for (const ExportGame* g : order) {
    const FormattedGame reused = format_pgn_game(*g, scratch);
    const FormattedGame alone = format_pgn_game(*g);
    EXPECT_EQ(reused.skipped, alone.skipped);
    EXPECT_EQ(reused.text, alone.text);
  }
  EXPECT_TRUE(format_pgn_game(unplayable, scratch).skipped);
}

TEST(PgnGameWriter, SliceKeepsOrder) {
  std::vector<ExportGame> games;
  games.push_back(game_from("e4"));
  ExportGame bad;
  bad.moves = {0x0000};
  games.push_back(bad);
  games.push_back(game_from("d4"));
  // A skipped game keeps its slot and does not stop the games after it, so out[i] belongs to
  // games[i].
  const auto out = format_pgn_slice(games);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_FALSE(out[0].skipped);
  EXPECT_TRUE(out[1].skipped);
  EXPECT_TRUE(out[2].text.ends_with("1. d4 *\n\n"));
}

}  // namespace
}  // namespace tavrik
