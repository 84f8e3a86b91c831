// Writes seed inputs for the classic game fuzz target with the test-side writer: random
// legal games with lines, null moves and setups, in every mode, in each of its three entries.
//   chessbase_game_seeds <corpus-folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chess/board.h"
#include "support/chessbase/classic_database_writer.h"
#include "support/chessbase/classic_game_writer.h"

using namespace tavrik;
using test::GameItem;
using Bytes = std::vector<uint8_t>;

namespace {

// Fills the corpus of the classic game fuzz target with random legal games, putting first in each
// seed the selector byte that the target reads. For each mode, main has line() build a list of
// items, encodes it as a record, and writes the record, its move bytes and a small database of
// that mode's games. One generator with a fixed seed serves all modes, so an extra draw anywhere
// shifts the games after it.
void write(const std::filesystem::path& file, uint8_t selector, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.put(static_cast<char>(selector));
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Stops early at mate or stalemate. `board` is a copy, so a nested line never disturbs its
// caller's position.
void line(std::mt19937& rng, chess::Board board, int plies, int depth, std::vector<GameItem>& out) {
  chess::MoveList list;
  for (int i = 0; i < plies; ++i) {
    board.legal_moves(list);
    if (list.size == 0) return;
    if (!board.in_check() && rng() % 20 == 0) {
      board.play_null();
      out.push_back({GameItem::kNull, {}});
      continue;
    }
    const chess::Board before = board;
    const chess::Move m = list.moves[rng() % list.size];
    out.push_back({GameItem::kMove, m});
    board.play(m);
    if (depth < 2 && rng() % 6 == 0) {
      out.push_back({GameItem::kBegin, {}});
      // The variation replaces the move just played, so it starts before it; `list` still holds
      // that position's moves, and `alt` may equal `m`.
      chess::Board b = before;
      const chess::Move alt = list.moves[rng() % list.size];
      out.push_back({GameItem::kMove, alt});
      b.play(alt);
      line(rng, b, static_cast<int>(rng() % 5), depth + 1, out);
      out.push_back({GameItem::kEnd, {}});
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus-folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  std::mt19937 rng(5);
  const chess::Board setup =
      *chess::Board::from_fen("r3k2r/pPp2ppp/8/3pP3/8/8/PpP2PPP/R3K2R w KQkq d6 0 12",
                              chess::CastlingMode::kStandard)
           .board;
  for (int mode = 0; mode < 12; ++mode) {
    test::ClassicDatabaseWriter db;
    for (int g = 0; g < 3; ++g) {
      std::vector<GameItem> items;
      test::CbgWriteOptions options;
      options.mode = mode;
      if (g == 2) options.setup = setup;
      line(rng, options.setup ? *options.setup : chess::Board::startpos(),
           12 + static_cast<int>(rng() % 30), 0, items);
      const auto record = test::cbg_game_record(items, options);
      if (!record) continue;
      const std::string name = "mode" + std::to_string(mode) + "-" + std::to_string(g);
      write(dir / (name + "-record"), 0, *record);
      if (!options.setup) {
        const Bytes moves(record->begin() + 4, record->end());
        // The target takes selector % 3 as the entry and selector / 3 as the mode: mode 4 gives
        // 13, hence entry 1, mode 4.
        write(dir / (name + "-moves"), static_cast<uint8_t>(1 + 3 * mode), moves);
      }
      db.add(test::CbhEntry{}, *record);
    }
    Bytes files{static_cast<uint8_t>(2)};  // two records after the header
    files.insert(files.end(), db.cbh().begin(),
                 db.cbh().begin() + std::min<size_t>(db.cbh().size(), 46 * 4));
    // The leading 2 makes the target cut the index at 46 * (2 + 2) = 184 bytes; zero padding keeps
    // the .cbg starting exactly there when a skipped game leaves the index short.
    files.resize(1 + 46 * 4, 0);
    files.insert(files.end(), db.cbg().begin(), db.cbg().end());
    write(dir / ("mode" + std::to_string(mode) + "-database"), 2, files);
  }
  std::printf("seeds in %s\n", dir.c_str());
  return 0;
}
