// Classic ChessBase game decoding speed beside the PGN reader on the same games.
//
//   bench_cb_classic_decode FILE.pgn [MODE ...]      (default modes: 0 and 1)
//
// The games of the PGN file (main lines and variations, from the standard start) are
// written into a classic database by the test-side writer, once per mode. Timed, each on
// one thread over all games: the PGN reader's parse and build (assemble games, walk the
// movetext, resolve SAN, GameBuilder), ChessbaseDatabase::decode_game alone, and
// decode_game followed by the same GameBuilder calls, and the whole conversion of a record
// into its rows (convert_chessbase_record: header, names, moves checked and played). Each is timed three times and the
// fastest run counts, so that a busy machine disturbs the ratios less.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chessbase/classic/chessbase_database.h"
#include "chessbase/classic/encoding_mode.h"
#include "chessbase/convert/convert_game.h"
#include "game/game_builder.h"
#include "pgn/game_assembler.h"
#include "pgn/movetext.h"
#include "pgn_build/build_handler.h"
#include "support/chessbase/classic_database_writer.h"
#include "support/chessbase/classic_game_writer.h"
#include "support/chessbase/pgn_game_items.h"

using namespace tavrik;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

constexpr int kRuns = 3;

// The fastest of kRuns runs of f, in seconds.
template <typename F>
double best_of(F&& f) {
  double best = 1e300;
  for (int r = 0; r < kRuns; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, seconds_since(t0));
  }
  return best;
}

// The game's moves as the writer takes them; comments are not needed.
struct ItemHandler : test::PgnItemsHandler {
  bool wants_comments() const { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  chessbase::GameDecodeScratch decode_scratch;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.pgn [MODE ...]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string pgn((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int> modes;
  for (int i = 2; i < argc; ++i) modes.push_back(std::atoi(argv[i]));
  if (modes.empty()) modes = {0, 1};

  // The games as items, for the writer.
  PgnGameAssembler assembler;
  std::vector<std::vector<test::GameItem>> games;
  assemble_pgn_games(pgn, assembler, [&](const PgnGameText& game) {
    ItemHandler h;
    std::string scratch;
    walk_movetext(game.movetext, h, scratch);
    if (!h.failed && h.lines_closed()) games.push_back(std::move(h.items));
    return true;
  });

  // PGN: parse and build, as the import does it.
  uint64_t pgn_games = 0, pgn_moves = 0;
  std::string scratch;
  std::vector<MoveCode> spare_moves;
  AnnotationRows rows;
  const double pgn_s = best_of([&] {
    pgn_games = pgn_moves = 0;
    assemble_pgn_games(pgn, assembler, [&](const PgnGameText& game) {
      GameBuilder builder(chess::Board::startpos(), std::move(spare_moves), std::move(rows));
      PgnBuildHandler h;
      h.builder = &builder;
      walk_movetext(game.movetext, h, scratch);
      BuiltGame built = std::move(builder).finish();
      if (!h.failure) {
        ++pgn_games;
        pgn_moves += built.total_moves;
      }
      spare_moves = std::move(built.moves);
      rows = std::move(built.annotations);
      rows.clear();
      return true;
    });
  });
  if (pgn_games == 0) {
    std::fprintf(stderr, "no PGN game could be built: nothing to compare with\n");
    return 1;
  }
  const double pgn_rate = static_cast<double>(pgn_games) / pgn_s;
  std::printf("PGN parse + build:           %llu games, %llu moves in %.3f s, %.0f games/s\n",
              static_cast<unsigned long long>(pgn_games),
              static_cast<unsigned long long>(pgn_moves), pgn_s, pgn_rate);

  for (int mode : modes) {
    test::ClassicDatabaseWriter w;
    test::CbgWriteOptions options;
    options.mode = mode;
    size_t written = 0;
    for (const auto& items : games) {
      if (auto rec = test::cbg_game_record(items, options)) {
        w.add(test::CbhEntry{}, *rec);
        ++written;
      }
    }
    const chessbase::ChessbaseDatabase db(chessbase::ClassicFiles{w.cbh(), w.cbg(), {}, {}},
                                          chessbase::EntityMaps{});
    const uint64_t n = db.game_count();

    uint64_t items = 0, failed = 0;
    const double decode_s = best_of([&] {
      items = failed = 0;
      for (uint64_t i = 0; i < n; ++i) {
        Result<chessbase::DecodedGame> g = db.decode_game(i, decode_scratch);
        if (!g || !g->issues.empty()) {
          ++failed;
          continue;
        }
        items += g->moves.size();
      }
    });

    uint64_t built_moves = 0;
    const double build_s = best_of([&] {
      built_moves = 0;
      for (uint64_t i = 0; i < n; ++i) {
        Result<chessbase::DecodedGame> g = db.decode_game(i, decode_scratch);
        if (!g) continue;
        GameBuilder builder(g->start, std::move(spare_moves), std::move(rows));
        for (const chessbase::DecodedMove& m : g->moves) {
          switch (m.tag) {
            case chessbase::DecodedMoveTag::move:
              (void)builder.play_legal_move(m.board_move());
              break;
            case chessbase::DecodedMoveTag::null_move: builder.play_null_move(); break;
            case chessbase::DecodedMoveTag::begin_variation: builder.begin_variation(); break;
            case chessbase::DecodedMoveTag::end_variation: builder.end_variation(); break;
          }
        }
        BuiltGame built = std::move(builder).finish();
        built_moves += built.total_moves;
        spare_moves = std::move(built.moves);
        rows = std::move(built.annotations);
        rows.clear();
      }
    });
    uint64_t converted = 0;
    const double convert_s = best_of([&] {
      converted = 0;
      for (uint64_t i = 0; i < n; ++i) {
        chessbase::CbConvertedGame g =
            chessbase::convert_chessbase_record(db, i, db.game_header(i), decode_scratch);
        converted += g.outcome == chessbase::CbGameOutcome::imported ? 1 : 0;
      }
    });
    const double decode_rate = static_cast<double>(n) / decode_s;
    const double build_rate = static_cast<double>(n) / build_s;
    std::printf("mode %2d (%s): %zu games written, %.1f MB .cbg, %llu failed\n", mode,
                chessbase::kEncodingModes[mode].one_byte ? "one-byte" : "two-byte", written,
                static_cast<double>(w.cbg().size()) / 1e6, static_cast<unsigned long long>(failed));
    std::printf("  decode_game:               %llu items in %.3f s, %.0f games/s, %.2fx PGN\n",
                static_cast<unsigned long long>(items), decode_s, decode_rate,
                decode_rate / pgn_rate);
    std::printf("  decode_game + GameBuilder: %llu moves in %.3f s, %.0f games/s, %.2fx PGN\n",
                static_cast<unsigned long long>(built_moves), build_s, build_rate,
                build_rate / pgn_rate);
    const double convert_rate = static_cast<double>(n) / convert_s;
    std::printf("  convert_chessbase_record:  %llu games in %.3f s, %.0f games/s, %.2fx PGN\n",
                static_cast<unsigned long long>(converted), convert_s, convert_rate,
                convert_rate / pgn_rate);
  }
  return 0;
}
