#include "book/book_tree.h"

#include <string_view>
#include <vector>

#include "book/book_walk.h"
#include "pgn/line_break.h"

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

namespace {

// Reads the next line into `line`, without its break (LF, CR LF or a lone CR, as the PGN
// reader splits lines). False at the end of the input with nothing read, on a read error,
// and for a line over the record bound.
bool read_book_line(BookInput& in, std::vector<uint8_t>& line) {
  line.clear();
  bool after_cr = false;  // the line ended at a CR: an LF right after it belongs to it
  for (;;) {
    std::span<const uint8_t> view;
    if (!in.fill_buf(view).is_ok()) return false;
    if (view.empty()) return after_cr || !line.empty();
    if (after_cr) {
      if (view[0] == '\n') in.consume(1);
      return true;
    }
    const char* p = reinterpret_cast<const char*>(view.data());
    const char* const end = p + view.size();
    const LineBreak br = find_line_break(p, end, false);
    const char* stop = br.next != nullptr ? br.line_end : end - unsettled_tail(p, end);
    if (line.size() + static_cast<size_t>(stop - p) > BookInput::kMaxRecordBytes) return false;
    line.insert(line.end(), view.data(), view.data() + (stop - p));
    if (br.next != nullptr) {
      in.consume(static_cast<size_t>(br.next - p));
      return true;
    }
    in.consume(view.size());
    after_cr = stop != end;
  }
}

}  // namespace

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
    if (!read_book_line(reader, line)) break;
    const std::string_view text(reinterpret_cast<const char*>(line.data()), line.size());
    if (!assembler.feed(text, visit)) return;
  }
  if (!reached()) assembler.finish(visit);
}

}  // namespace tavrik
