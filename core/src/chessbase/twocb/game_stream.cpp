/*
 * Decodes a game's words in two passes. The header fixes the start position; the word loop then
 * grows a tree of nodes in the scratch, each holding the board after its move, with a stack of
 * remembered nodes for the branches. Finally flatten walks that tree into the linear move list
 * with variation marks. Header errors, excessive nesting and a forbidden null move fail the game,
 * whereas other damage to the move words ends the loop and leaves the tree so far to be flattened.
 */
#include "chessbase/twocb/game_stream.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "chessbase/squares.h"
#include "chessbase/twocb/move_table.h"
#include "chessbase/twocb/record_frame.h"
#include "chessbase/setup_position.h"

namespace tavrik::chessbase {

namespace {

constexpr uint16_t kNullWord = 0xFFFA;
constexpr uint16_t kSetupMark = 0xFFFB;
constexpr uint16_t kEndOfHeader = 0xFFFC;
constexpr uint16_t kBranchWord = 0xFFFD;
constexpr uint16_t kReturnWord = 0xFFFF;
constexpr uint16_t kFirstCastlingWord = 45353;
constexpr uint16_t kLastCastlingWord = 49196;

std::string hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

Status truncated_header() { return Status::input_error("2CBG stream truncated in its header"); }

chess::Square board_square(uint8_t file_by_file) { return to_board(CbSquare{file_by_file}).value; }

// The start position of a Chess960 number, rebuilt through the setup path so that its
// castling rights name the rook files.
Result<chess::Board> chess960_start(uint16_t number) {
  const std::optional<chess::Board> board = chess::Board::chess960(number);
  if (!board) return Status::internal_error("no Chess960 position " + std::to_string(number));
  const std::vector<PlacedPiece> pieces = board_piece_list(*board);
  // False gives White the move, and 15 sets all four castling bits.
  return setup_to_board(pieces, false, 15, std::nullopt, 1);
}

// Emits the tree depth first: a node's main child, then each alternative bracketed with
// its own expansion, then the main child's expansion.
void flatten(GameDecodeScratch& s, std::vector<DecodedMove>& out) {
  const std::vector<MoveNode>& nodes = s.nodes;
  AnnotationKey key = 0;
  auto emit_move = [&](uint32_t n) {
    DecodedMove m;
    if (nodes[n].null_move) {
      m.tag = DecodedMoveTag::null_move;
    } else {
      m.tag = DecodedMoveTag::move;
      m.from = BoardSquare{nodes[n].move.from};
      m.to = BoardSquare{nodes[n].move.to};
      m.promotion = nodes[n].move.promo;
    }
    // Keys count emitted moves from 1, null moves included, and marks take none. For e4 with the
    // alternative d4 d5 and the reply e5, the order is e4 (1), begin, d4 (2), d5 (3), end, e5 (4).
    m.annotation_key = ++key;
    out.push_back(m);
  };
  auto emit_mark = [&](DecodedMoveTag tag) {
    DecodedMove m;
    m.tag = tag;
    out.push_back(m);
  };
  s.frames.clear();
  // An explicit stack replaces recursion. A main line reuses its frame, so the stack grows with
  // variation nesting and not with game length.
  s.frames.push_back({0, MoveNode::kNone, false, false});
  while (!s.frames.empty()) {
    GameDecodeScratch::Frame& f = s.frames.back();
    const MoveNode& node = nodes[f.node];
    if (node.first_child == MoveNode::kNone) {
      // Copied before the pop, which destroys the frame that f refers to.
      const bool variation = f.variation;
      s.frames.pop_back();
      if (variation) emit_mark(DecodedMoveTag::end_variation);
      continue;
    }
    if (!f.started) {
      emit_move(node.first_child);
      f.next_alternative = nodes[node.first_child].next_sibling;
      f.started = true;
    }
    if (f.next_alternative != MoveNode::kNone) {
      const uint32_t alt = f.next_alternative;
      f.next_alternative = nodes[alt].next_sibling;
      emit_mark(DecodedMoveTag::begin_variation);
      emit_move(alt);
      s.frames.push_back({alt, MoveNode::kNone, false, true});  // f is not used after this
      continue;
    }
    // Every alternative done: the main child's expansion takes this frame's place.
    f.node = node.first_child;
    // The variation flag stays set, so the end mark comes only when the whole line runs out.
    f.started = false;
  }
}

}  // namespace

Result<SetupStart> parse_setup_words(const TwoCbWords& words, size_t a) {
  // The three fixed words and at least one more, the end mark, must be there.
  if (a + 3 >= words.size()) return truncated_header();
  const uint16_t move_number = words[a];
  const uint16_t side_and_castling = words[a + 1];
  const uint16_t ep = words[a + 2];
  std::array<char, 64> grid{};
  size_t k = a + 3;
  for (;; ++k) {
    if (k >= words.size()) return truncated_header();
    const uint16_t w = words[k];
    if (w == kEndOfHeader) break;
    if (w >= 49197 && w <= 49836) {
      // Each letter has 64 consecutive words, one per square, White's 320 before Black's. Word
      // 49581 gives c = 384: 384 % 320 / 64 = 1 is the queen, 384 >= 320 makes it black, and the
      // square is 0.
      const int c = w - 49197;
      const char letters[5] = {'K', 'Q', 'N', 'B', 'R'};
      const char letter = letters[(c % 320) / 64];
      grid[c % 64] = c < 320 ? letter : static_cast<char>(letter - 'A' + 'a');
    } else if (w >= 49837 && w <= 49932) {
      const bool black = w >= 49885;
      // Each colour has 48 pawn words, as pawns stand on six squares of a file. The formula skips
      // both end ranks: e = 5 gives square 6, and e = 6 gives square 9 on the next file.
      const int e = w - (black ? 49885 : 49837);
      grid[e + 2 * (e / 6) + 1] = black ? 'p' : 'P';
    } else {
      return Status::input_error("bad 2CBG setup word " + hex4(w));
    }
  }
  std::vector<PlacedPiece> pieces;
  pieces.reserve(32);
  for (uint8_t sq = 0; sq < 64; ++sq) {
    if (grid[sq] != 0) pieces.push_back(PlacedPiece{sq, grid[sq]});
  }
  // The word is the file plus one, so 0 can mean none; 5 gives file 4.
  const std::optional<uint8_t> ep_file =
      ep == 0 ? std::nullopt : std::optional<uint8_t>(static_cast<uint8_t>(ep - 1));
  // The low byte is the side to move and the high byte the castling flags: 0x0F01 passes true and
  // 15.
  Result<chess::Board> setup =
      setup_to_board(pieces, (side_and_castling & 0xFF) != 0,
                     static_cast<uint8_t>(side_and_castling >> 8), ep_file, move_number);
  if (!setup) return setup.status();
  return SetupStart{*setup, k + 1};
}

Result<DecodedGame> twocb_decode_game(std::span<const uint8_t> frame, GameDecodeScratch& scratch) {
  if (!has_record_magic(frame) || frame.size() < 26) return Status::input_error("2CBG record magic missing");
  const TwoCbWords words(frame.data() + kFrameHeaderSize, frame_length(frame) / 2 + 1);
  if (words.size() < 2) return truncated_header();

  DecodedGame game;
  size_t first = 0;
  const uint16_t w0 = words[0], w1 = words[1];
  // Without the setup mark only the pair 1, 0xFFFC is accepted, and game.start keeps its default.
  // With it, kind 1 has a setup block from word 2. Kind 2 has either 1000 and a setup block from
  // word 3, or a Chess960 number up to 959 and the end mark. The size tests between the branches
  // must precede the reads of words[2] and words[3].
  if (w1 != kSetupMark) {
    if (w0 != 1 || w1 != kEndOfHeader) return Status::input_error("2CBG stream starts " + hex4(w0) + " " + hex4(w1));
    first = 2;
  } else if (w0 == 1) {
    Result<SetupStart> setup = parse_setup_words(words, 2);
    if (!setup) return setup.status();
    game.start = setup->board;
    first = setup->next_word;
  } else if (w0 != 2) {
    return Status::input_error("unknown 2CBG stream kind " + hex4(w0));
  } else if (words.size() == 2) {
    return truncated_header();
  } else if (words[2] == 1000) {
    Result<SetupStart> setup = parse_setup_words(words, 3);
    if (!setup) return setup.status();
    game.start = setup->board;
    first = setup->next_word;
  } else if (words.size() == 3) {
    return truncated_header();
  } else if (words[2] > 959 || words[3] != kEndOfHeader) {
    return Status::input_error("bad 2CBG Chess960 header, sp " + std::to_string(words[2]));
  } else {
    Result<chess::Board> start = chess960_start(words[2]);
    if (!start) return start.status();
    game.start = *start;
    first = 4;
  }

  GameDecodeScratch& s = scratch;
  s.nodes.clear();
  s.remembered.clear();
  s.alternatives = 0;
  s.nodes.push_back(MoveNode{});
  // Node 0 holds the start position and no move, so current == 0 means that no move precedes this
  // point.
  s.nodes[0].board = game.start;
  uint32_t current = 0;
  // Fetched at the first word that needs it, then kept for the rest of the game.
  const MoveTable* table = nullptr;

  std::optional<DecodeIssue> issue;
  bool ended = false;
  auto stop = [&](DecodeIssueKind kind, uint16_t word, size_t k) {
    issue = DecodeIssue{word, 0, saturated_offset(2 * static_cast<uint64_t>(k)), kind};
  };
  // False when the new node would sit in too many variations.
  auto add_child = [&](const chess::Board& board, chess::Move move, bool null_move) {
    MoveNode& parent = s.nodes[current];
    // The first child continues the line at its parent's depth; later children are alternatives,
    // chained in stream order and one level deeper.
    const bool alternative = parent.first_child != MoveNode::kNone;
    const uint32_t depth = parent.depth + (alternative ? 1 : 0);
    if (depth > kMaxVariationDepth) return false;
    const uint32_t index = static_cast<uint32_t>(s.nodes.size());
    if (alternative) {
      s.nodes[parent.last_child].next_sibling = index;
      ++s.alternatives;
    } else {
      parent.first_child = index;
    }
    parent.last_child = index;
    MoveNode& node = s.nodes.emplace_back();  // parent is not used after this
    node.parent = current;
    node.depth = depth;
    node.board = board;
    node.move = move;
    node.null_move = null_move;
    current = index;
    return true;
  };
  const Status too_deep = Status::input_error(kNestingTooDeep);

  for (size_t k = first; k < words.size(); ++k) {
    const uint16_t v = words[k];
    if (v == kReturnWord) {
      // A return with nothing remembered is the regular end of the game; words after it are not
      // read.
      if (s.remembered.empty()) {
        ended = true;
        break;
      }
      current = s.remembered.back();
      s.remembered.pop_back();
      continue;
    }
    if (v == kBranchWord) {
      if (current == 0) {
        stop(DecodeIssueKind::unknown_word, v, k);
        break;
      }
      if (s.remembered.size() >= kMaxVariationDepth) return too_deep;
      // The branch word follows a move and remembers the position before it. In e4, branch, e5,
      // return, d4, return, the first return goes back to the start, so d4 becomes an alternative
      // to e4.
      s.remembered.push_back(s.nodes[current].parent);
      continue;
    }
    // This refers into s.nodes, which add_child may reallocate; the next position is therefore
    // built in a local copy.
    const chess::Board& board = s.nodes[current].board;
    if (v == kNullWord) {
      chess::Board next = board;
      if (!next.play_null()) return Status::input_error("Null move not allowed (in check)");
      if (!add_child(next, chess::Move{}, true)) return too_deep;
      continue;
    }
    chess::Move move;
    if (v >= kFirstCastlingWord && v <= kLastCastlingWord) {
      // Only the remainder matters: 0 and 1 are White's a-side and h-side castling, 2 and 3
      // Black's. Word 45356 gives 3.
      const int c = (v - kFirstCastlingWord) % 4;
      const chess::Color side = c < 2 ? chess::kWhite : chess::kBlack;
      const uint8_t rook_file = board.castle_file(side, c % 2 == 0 ? chess::Wing::kA : chess::Wing::kH);
      if (side != board.side_to_move() || rook_file == chess::kNoFile) {
        stop(DecodeIssueKind::illegal_move, v, k);
        break;
      }
      // Castling is expressed as the king moving to its own rook's square, which also fits
      // Chess960 starts.
      move = chess::Move{board.king_square(side), chess::make_square(rook_file, side == chess::kWhite ? 0 : 7),
                         chess::kNoKind};
    } else {
      if (v >= kMoveTableSize || v == 0) {
        stop(DecodeIssueKind::unknown_word, v, k);
        break;
      }
      if (table == nullptr) {
        Result<const MoveTable*> t = move_table();
        if (!t) return t.status();
        table = *t;
      }
      const MoveTableEntry& e = (*table)[v];
      if (e.side != board.side_to_move()) {
        stop(DecodeIssueKind::illegal_move, v, k);
        break;
      }
      // A promotion value of 6 in the table means no promotion.
      move = chess::Move{board_square(e.from), board_square(e.to),
                         e.promotion == 6 ? chess::kNoKind : static_cast<chess::PieceKind>(e.promotion)};
    }
    if (!board.is_legal(move)) {
      stop(DecodeIssueKind::illegal_move, v, k);
      break;
    }
    chess::Board next = board;
    next.play(move);
    if (!add_child(next, move, false)) return too_deep;
  }
  if (!ended && !issue) {
    // The words ran out before the closing return; the offset given is the end of the stream.
    issue = DecodeIssue{0, 0, saturated_offset(2 * static_cast<uint64_t>(words.size())), DecodeIssueKind::trailing_bytes};
  }

  // One move for each node but the root, and two marks for each alternative.
  game.moves.reserve(s.nodes.size() - 1 + 2 * s.alternatives);
  flatten(s, game.moves);
  if (issue) {
    // Counts every decoded move, those in variations included, so it is known only after the loop.
    issue->plies = static_cast<uint32_t>(s.nodes.size() - 1);
    game.issues.push_back(*issue);
  }
  // A huge game should not pin its memory for the rest of the thread's life.
  if (s.nodes.capacity() > (1u << 16)) {
    s.nodes = {};
    s.frames = {};
    s.remembered = {};
  }
  return game;
}

}  // namespace tavrik::chessbase
