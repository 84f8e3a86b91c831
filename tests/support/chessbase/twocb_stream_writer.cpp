/*
 * Turns games and start positions into the 16-bit words of a 2CB stream. stream_words replays the
 * builder's items on boards and collects them in a tree, since the stream puts branches in another
 * order than the bracketed input. encode_tree then walks that tree and asks twocb_move_word for
 * each move's word, which comes from a lazily built inverse of the reader's move table or from the
 * castling formula. The start functions produce the header words separately, so a caller has to
 * put them before the moves.
 */
#include "support/chessbase/twocb_stream_writer.h"

#include <array>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "chessbase/twocb/move_table.h"

namespace tavrik::test::twocb {

namespace {

// [side][from][to][promotion] -> first word, squares file by file, 0 for none.
using Inverse = std::array<std::array<std::array<std::array<uint16_t, 7>, 64>, 64>, 2>;

// Built on first use under call_once, so concurrent callers share one table, which is kept until
// the process ends. If loading the move table throws, the flag stays unset and a later call tries
// again.
const Inverse& inverse() {
  static std::once_flag once;
  static Inverse* inv = nullptr;
  std::call_once(once, [] {
    inv = new Inverse{};
    const auto table = chessbase::move_table();
    if (!table.is_ok()) throw std::runtime_error(table.status().message());
    // Counting down lets the lowest word win when several name the same move: of 9 and 5, 5 is
    // written last. Word 0 is left out because 0 marks an empty entry.
    for (uint32_t w = chessbase::kMoveTableSize - 1; w >= 1; --w) {
      const chessbase::MoveTableEntry& e = (**table)[static_cast<uint16_t>(w)];
      (*inv)[e.side][e.from][e.to][e.promotion] = static_cast<uint16_t>(w);
    }
  });
  return *inv;
}

// Board squares run along the ranks, table squares along the files: b1 is 1 on the board and 8
// here.
uint8_t file_by_file(chess::Square s) { return static_cast<uint8_t>(chess::file_of(s) * 8 + chess::rank_of(s)); }

}  // namespace

uint16_t twocb_move_word(const chess::Board& board, chess::Move move) {
  const chess::Piece mover = board.piece_at(move.from);
  const chess::Piece target = board.piece_at(move.to);
  const chess::Color side = board.side_to_move();
  // Castling is recognised by the king moving onto its own rook, and the side by their files.
  // White gets 45353 long and 45354 short, Black 45355 and 45356.
  if (mover.kind == chess::kKing && target.kind == chess::kRook && target.color == side) {
    const bool long_side = chess::file_of(move.to) < chess::file_of(move.from);
    return static_cast<uint16_t>(45353 + (side == chess::kWhite ? 0 : 2) + (long_side ? 0 : 1));
  }
  const uint8_t promotion = move.promo == chess::kNoKind ? 6 : static_cast<uint8_t>(move.promo);
  const uint16_t w = inverse()[side][file_by_file(move.from)][file_by_file(move.to)][promotion];
  if (w == 0) throw std::logic_error("move not in the 2CB move table");
  return w;
}

namespace {

struct Tree {
  struct Node {
    chess::Move move;
    bool null_move = false;
    chess::Board before;
    std::vector<size_t> children;
  };
  std::vector<Node> nodes;  // 0 is the root
};

// Iterative, like the reader, so that deep test games need no deep stack.
void encode_tree(const Tree& t, std::vector<uint16_t>& w) {
  struct Frame {
    size_t node;
    size_t next;
  };
  std::vector<Frame> stack{{0, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    const Tree::Node& n = t.nodes[f.node];
    if (f.next > 0 && f.next < n.children.size()) w.push_back(kReturnWord);
    if (f.next >= n.children.size()) {
      stack.pop_back();
      continue;
    }
    // Advanced before the push_back below, which may reallocate the stack and leave f dangling.
    const size_t i = f.next++;
    const Tree::Node& c = t.nodes[n.children[i]];
    w.push_back(c.null_move ? kNullWord : twocb_move_word(c.before, c.move));
    if (i + 1 < n.children.size()) w.push_back(kBranchWord);
    stack.push_back({n.children[i], 0});
  }
}

}  // namespace

// For e4 (d4) e5, d4 becomes a second child of the root and e5 a child of e4, so the words are e4,
// branch, e5, return, d4, return. Boards, parents and nodes share one index, so all three must
// grow together.
std::vector<uint16_t> stream_words(const std::vector<GameItem>& items, const chess::Board& start) {
  Tree t;
  t.nodes.push_back(Tree::Node{{}, false, start, {}});
  std::vector<chess::Board> boards{start};  // position after each node
  size_t current = 0;
  struct Saved {
    size_t current;
  };
  std::vector<Saved> saved;
  size_t last = 0;  // the node whose move a variation replaces
  std::vector<size_t> parent{0};
  for (const GameItem& item : items) {
    switch (item.kind) {
      case GameItem::kBegin:
        saved.push_back({current});
        // A variation starts from the parent of the move it replaces; before any move, that is the
        // root itself.
        current = parent[last];
        break;
      case GameItem::kEnd:
        if (saved.empty()) throw std::logic_error("unpaired variation end");
        current = saved.back().current;
        saved.pop_back();
        // Points back at the replaced move, so a second variation right after this one becomes its
        // sibling.
        last = current;
        break;
      case GameItem::kMove:
      case GameItem::kNull: {
        const chess::Board& before = boards[current];
        chess::Board after = before;
        if (item.kind == GameItem::kNull) {
          if (!after.play_null()) throw std::logic_error("null move in check");
        } else {
          if (!before.is_legal(item.move)) throw std::logic_error("illegal move " + chess::Board::uci(item.move));
          after.play(item.move);
        }
        const size_t index = t.nodes.size();
        // Copies the position while the reference into boards is still valid; the push_back on
        // boards may invalidate it.
        t.nodes.push_back(Tree::Node{item.move, item.kind == GameItem::kNull, before, {}});
        t.nodes[current].children.push_back(index);
        boards.push_back(after);
        parent.push_back(current);
        current = index;
        last = index;
        break;
      }
    }
  }
  std::vector<uint16_t> w;
  encode_tree(t, w);
  w.push_back(kReturnWord);
  return w;
}

std::vector<uint16_t> standard_start() { return {1, kEndOfHeader}; }

std::vector<uint16_t> chess960_start(uint16_t number) { return {2, kSetupMark, number, kEndOfHeader}; }

// Pawns have 6 squares a file, so their rank must be 2 to 7: a white pawn on e4, square 35, gives
// 49837 + 26 = 49863. Other pieces take 64 words per type and 320 per colour: a black queen on d8,
// square 31, gives 49197 + 320 + 64 + 31 = 49612. Any letter not listed counts as a rook.
uint16_t setup_piece_word(PlacedPiece piece) {
  const bool black = piece.letter >= 'a';
  const char upper = static_cast<char>(black ? piece.letter - 'a' + 'A' : piece.letter);
  if (upper == 'P') {
    const int e = (piece.square / 8) * 6 + (piece.square % 8) - 1;
    return static_cast<uint16_t>((black ? 49885 : 49837) + e);
  }
  int type = 0;
  switch (upper) {
    case 'K': type = 0; break;
    case 'Q': type = 1; break;
    case 'N': type = 2; break;
    case 'B': type = 3; break;
    default: type = 4; break;
  }
  return static_cast<uint16_t>(49197 + (black ? 320 : 0) + type * 64 + piece.square);
}

std::vector<uint16_t> setup_start(int kind, std::span<const PlacedPiece> pieces, bool black_to_move,
                                  uint8_t castling_flags, std::optional<uint8_t> ep_file, uint16_t move_number) {
  std::vector<uint16_t> w = kind == 1 ? std::vector<uint16_t>{1, kSetupMark}
                                      : std::vector<uint16_t>{2, kSetupMark, 1000};
  w.push_back(move_number);
  // Side to move is bit 0 and the castling flags fill the high byte: flags 5 with Black to move
  // give 0x0501.
  w.push_back(static_cast<uint16_t>((black_to_move ? 1 : 0) | castling_flags << 8));
  // Files are stored one higher because 0 means no en passant file; file 4 is written as 5.
  w.push_back(ep_file ? static_cast<uint16_t>(*ep_file + 1) : 0);
  for (const PlacedPiece& p : pieces) w.push_back(setup_piece_word(p));
  w.push_back(kEndOfHeader);
  return w;
}

}  // namespace tavrik::test::twocb
