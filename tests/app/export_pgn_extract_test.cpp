// Exported PGN is read by another tool: Debian's pgn-extract replays every game of a
// small database with variations, comments, NAGs, a null move (pgn-extract takes those
// only inside variations), set-up positions, castling,
// promotion and mate, without a complaint. Skipped when pgn-extract is not installed.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/pgn_writer_test_games.h"
#include "export_test_db.h"
#include "notation/fen_lenient.h"

namespace tavrik {
namespace {

// Builds a DuckDB list literal to splice into an INSERT: codes 3364 and 796 give "[3364, 796]". No
// codes give "[]", an empty list and not NULL.
std::string sql_list(const std::vector<MoveCode>& codes) {
  std::string s = "[";
  for (size_t i = 0; i < codes.size(); ++i) s += (i ? ", " : "") + std::to_string(codes[i]);
  return s + "]";
}

// The script is played from the position of fen, not from the start. The parse result is
// dereferenced unchecked, so fen must be one that parse_fen_lenient accepts.
std::vector<MoveCode> codes_from_fen(const char* fen, const char* script) {
  return test::codes_from(script, parse_fen_lenient(fen)->board);
}

TEST(ExportPgnExtract, EveryExportedGameIsReadBack) {
  const char* tool = "/usr/games/pgn-extract";
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "pgn-extract is not installed";
  test::TempDir dir;
  const char* promo_fen = "r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1";
  const char* black_fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 23";
  // The annotation rows of game 1 point into this tree by move_id (0, 5, 9, 13), so a change to
  // the script can put a comment on another move.
  const auto main = test::codes_from("e4 e5 ( c5 Nf3 ( Nc3 ) d6 ) ( e6 ) Nf3 Nc6 Bb5 a6 ( -- Ba4 ) Ba4",
                                     chess::Board::startpos());
  test::make_database(
      dir.file("database.db"),
      {"INSERT INTO games (game_id, event, white, black, result, move_tree) VALUES (1, 'Rich', 'A \"quoted\"', "
       "'B\\\\back', 0, " + sql_list(main) + ")",
       "INSERT INTO annotations VALUES (1, 0, 'a {brace} and\n\n[%clk 0:01:00]', 'Before all', [1, 14]), "
       "(1, 5, 'after the inner line', NULL, NULL), (1, 9, 'end of c5', NULL, [3]), (1, 13, NULL, 'then', [6])",
       "INSERT INTO games (game_id, result, starting_fen, move_tree) VALUES (2, 1, '" + std::string(promo_fen) +
           "', " + sql_list(codes_from_fen(promo_fen, "O-O-O O-O b8=Q+ Rxb8")) + ")",
       "INSERT INTO games (game_id, result, move_tree) VALUES (3, 4, " +
           sql_list(test::codes_from("f3 e5 g4 Qh4#", chess::Board::startpos())) + ")",
       "INSERT INTO games (game_id, result, starting_fen, move_tree) VALUES (4, 5, '" + std::string(black_fen) +
           "', " + sql_list(codes_from_fen(black_fen, "Kd7 e4 Ke6")) + ")"});
  const auto r = test::run_program({TAVRIK_BIN, "export", dir.file("database.db"), "-o", dir.file("out.pgn")});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out, "Exported 4 games\n");
  // With -s the tool keeps quiet about its progress, so text left on stderr is a complaint; the
  // check on pe.err below relies on that.
  const auto pe = test::run_program({tool, "-s", "-o", dir.file("back.pgn"), dir.file("out.pgn")});
  EXPECT_EQ(pe.status, 0);
  EXPECT_EQ(pe.err, "") << test::read_file(dir.file("out.pgn"));
  const std::string back = test::read_file(dir.file("back.pgn"));
  size_t games = 0;
  // Stepping at by one past each match keeps find from returning the same tag again. Only game 1
  // has an event in the database, yet four tags are expected: each game must come back with an
  // Event tag.
  for (size_t at = 0; (at = back.find("[Event ", at)) != std::string::npos; ++at) ++games;
  EXPECT_EQ(games, 4u) << back;
}

}  // namespace
}  // namespace tavrik
