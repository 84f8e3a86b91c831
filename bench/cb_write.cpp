// Writes the games of a PGN file as a classic and as a 2CB ChessBase database, with their
// players, comments and NAGs, for the import benchmark (bench/cb_import.sh).
//
//   bench_cb_write FILE.pgn OUT_DIR      writes OUT_DIR/classic/Base.cbh ... and
//                                        OUT_DIR/twocb/Base.2cbh ...
// Games whose movetext the writers cannot hold (set-up starts, unreadable moves) are left
// out; the number written goes to standard output.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pgn/game_assembler.h"
#include "pgn/movetext.h"
#include "support/chessbase/classic_game_writer.h"
#include "support/chessbase/import_fixture.h"
#include "support/chessbase/pgn_game_items.h"

using namespace tavrik;

namespace {

// The game as the fixture takes it: coordinate items, comments after moves, NAGs.
struct FixtureHandler : test::PgnItemsHandler {
  std::vector<test::FixtureNote> notes;
  uint32_t key = 0;

  test::FixtureNote& note() {
    if (notes.empty() || notes.back().key != key) notes.push_back({key, "", "", 0});
    return notes.back();
  }
  void on_comment(std::string_view text, bool starting) {
    if (starting && key == 0) {
      note().before = std::string(text);
    } else if (!starting && key > 0) {
      std::string& after = note().after;
      if (!after.empty()) after += ' ';
      after += text;
    } else {
      failed = true;  // a comment before a move inside the game: PGN cannot tell it apart
    }
  }
  void on_nag(uint8_t nag) {
    if (key == 0 || nag > 6 || note().nag != 0) {
      failed = true;
      return;
    }
    note().nag = nag;
  }
  void on_null_move(uint32_t) { failed = true; }
  bool on_move(std::string_view san, uint32_t depth) {
    if (!PgnItemsHandler::on_move(san, depth)) return false;
    ++key;
    return true;
  }
};

uint8_t result_code(std::string_view result) {
  if (result == "1-0") return 2;
  if (result == "0-1") return 0;
  if (result == "1/2-1/2") return 1;
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FILE.pgn OUT_DIR\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string pgn((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string out = argv[2];

  test::FixtureDatabase db;
  PgnGameAssembler assembler;
  std::string scratch;
  assemble_pgn_games(pgn, assembler, [&](const PgnGameText& game) {
    FixtureHandler h;
    walk_movetext(game.movetext, h, scratch);
    if (h.failed || !h.lines_closed() || h.items.empty()) return true;
    test::FixtureGame g;
    for (const TagPair& tag : game.tags) {
      if (tag.name == "White") g.white = tag.value;
      if (tag.name == "Black") g.black = tag.value;
      if (tag.name == "FEN") return true;
      if (tag.name == "Result") g.result = result_code(tag.value);
    }
    g.moves = test::game_items_text(h.items);
    g.notes = std::move(h.notes);
    db.game(std::move(g));
    return true;
  });
  test::write_loose_parts(out + "/classic", "Base", test::classic_parts(db));
  test::write_loose_parts(out + "/twocb", "Base", test::twocb_parts(db));
  std::printf("%zu\n", db.records.size());
  return 0;
}
