#include "book/book_tree.h"

#include <string_view>
#include <vector>

#include "book/book_walk.h"

namespace tavrik {

BookTree new_book_tree(uint32_t min_elo, uint32_t min_base_seconds, uint32_t max_ply) {
  BookTree tree;
  tree.min_elo = min_elo;
  tree.min_base_seconds = min_base_seconds;
  tree.max_ply = max_ply;
  return tree;
}

void tally_book_game(const BookGame& game, BookTree& tree) {
  ++tree.games_read;
  if (!game.accepted) return;
  ++tree.accepted_games;
  struct Counter {
    BookTree& tree;
    void count(uint64_t key, uint16_t move, uint32_t ply) {
      ++tree.move_counts[{key, move}];
      tree.positions.try_emplace(key, static_cast<uint16_t>(ply < 65535 ? ply : 65535));
    }
    void played(const chess::Board&) {}
  } counter{tree};
  walk_book_main_line(game.movetext, tree.max_ply, counter);
}

void read_pgn_stream(BookInput& reader, BookTree& tree, std::optional<uint64_t> limit) {
  BookGameReader assembler(tree.min_elo, tree.min_base_seconds);
  uint64_t visited = 0;
  const auto reached = [&] { return limit && visited >= *limit; };
  const auto visit = [&](const BookGame& game) {
    tally_book_game(game, tree);
    ++visited;
    return !reached();
  };
  std::vector<uint8_t> line;
  line.reserve(256);
  for (;;) {
    if (reached()) return;
    line.clear();
    size_t got = 0;
    if (reader.read_until('\n', line, got) || got == 0) break;
    std::string_view text(reinterpret_cast<const char*>(line.data()), line.size());
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (!assembler.feed(text, visit)) return;
  }
  if (!reached()) assembler.finish(visit);
}

}  // namespace tavrik
