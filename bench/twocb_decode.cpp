// Decodes a generated 2CB database of random games (100,000 by default) through
// TwoCbDatabase::decode_game, and the same games written as classic .cbg records
// through decode_cbg_game, and prints games/s of both and their ratio.
//
//   bench_twocb_decode [GAMES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "chess/board.h"
#include "chessbase/classic/cbg_game.h"
#include "chessbase/twocb/twocb_database.h"
#include "support/chessbase/classic_game_writer.h"
#include "support/chessbase/twocb_bytes.h"
#include "support/chessbase/twocb_files.h"
#include "support/chessbase/twocb_stream_writer.h"

using namespace tavrik;
using test::GameItem;

namespace {

// A random game of 20 to 80 plies; about each tenth move gets an alternative of one ply.
std::vector<GameItem> with_variations(std::mt19937& rng) {
  std::vector<GameItem> items;
  chess::Board b = chess::Board::startpos();
  const int plies = 20 + static_cast<int>(rng() % 60);
  chess::MoveList list;
  for (int p = 0; p < plies; ++p) {
    b.legal_moves(list);
    if (list.size == 0) break;
    const size_t pick = rng() % list.size;
    const chess::Move m = list.moves[pick];
    items.push_back({GameItem::kMove, m});
    // The alternative comes from the list that also gave m, which still describes the position
    // before m because b.play runs last. Taking the next index round the list gives a different
    // entry: with 20 moves and pick 19 it is index 0. With a single legal move there is no
    // alternative, so the size is tested first.
    if (list.size > 1 && rng() % 10 == 0) {
      items.push_back({GameItem::kBegin, {}});
      items.push_back({GameItem::kMove, list.moves[(pick + 1) % list.size]});
      items.push_back({GameItem::kEnd, {}});
    }
    b.play(m);
  }
  return items;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  chessbase::GameDecodeScratch scratch;
  const size_t games = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  // A fixed seed makes the games the same in every run with the same count.
  std::mt19937 rng(7);
  namespace tw = test::twocb;
  std::vector<tw::IndexRecord> records;
  tw::Bytes twocb_games, cbg;
  std::vector<uint64_t> cbg_offsets;
  size_t moves_written = 0;
  for (size_t i = 0; i < games; ++i) {
    const std::vector<GameItem> items = with_variations(rng);
    // Variation moves count too; the kBegin and kEnd marks do not.
    for (const GameItem& it : items) moves_written += it.kind == GameItem::kMove;
    tw::IndexRecord r;
    // Taken before the frame is appended, so it is the offset where this game's bytes begin.
    r.data_offset = twocb_games.size();
    records.push_back(r);
    std::vector<uint16_t> words = tw::standard_start();
    const std::vector<uint16_t> moves = tw::stream_words(items, chess::Board::startpos());
    words.insert(words.end(), moves.begin(), moves.end());
    tw::put_bytes(twocb_games, tw::frame(tw::words_to_bytes(words)));
    // The same items go into both formats, so the two speeds concern the same games. A game the
    // classic writer turns down ends the run rather than leaving the two sets unequal.
    const auto record = test::cbg_game_record(items, test::CbgWriteOptions{});
    if (!record) {
      std::fprintf(stderr, "game %zu cannot be written as a classic record\n", i);
      return 1;
    }
    cbg_offsets.push_back(cbg.size());
    tw::put_bytes(cbg, *record);
  }
  // Record i spans offsets i to i + 1, so the last game needs this closing entry: n games give n +
  // 1 offsets.
  cbg_offsets.push_back(cbg.size());
  const tw::Bytes index = tw::index_file(0, 192, records);
  const chessbase::TwoCbDatabase db({index, twocb_games, {}, {}});

  size_t decoded = 0, failures = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (uint64_t i = 0; i < db.game_count(); ++i) {
    auto g = db.decode_game(i, scratch);
    if (g) {
      decoded += g->moves.size();
    } else {
      // A failed game does not stop the loop, but one failure in either format makes the exit
      // status 1.
      ++failures;
    }
  }
  const double twocb_s = seconds_since(t0);

  size_t classic_decoded = 0, classic_failures = 0;
  t0 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < games; ++i) {
    auto g = chessbase::decode_cbg_game(cbg, cbg_offsets[i], cbg_offsets[i + 1]);
    if (g) {
      classic_decoded += g->moves.size();
    } else {
      ++classic_failures;
    }
  }
  const double classic_s = seconds_since(t0);
  // The ratio of speeds is the inverse of the ratio of times: 3 s for classic against 2 s for 2CB
  // prints 1.50.
  std::printf("games %zu, moves %zu (all lines); 2CB: %.0f games/s (%zu items, %zu failed); classic: %.0f games/s "
              "(%zu items, %zu failed); 2CB/classic %.2f\n",
              games, moves_written, games / twocb_s, decoded, failures, games / classic_s, classic_decoded, classic_failures,
              classic_s / twocb_s);
  return failures + classic_failures == 0 ? 0 : 1;
}
