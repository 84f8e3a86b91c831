/*
 * Turns a game written as coordinate moves into the bytes of a classic move-file record.
 * game_items parses the text; encode_cbg_moves makes a tree of it, flattens the tree into stream
 * order and plays that stream on a board, since castling, captures and piece numbers depend on the
 * position. The mode picks two-byte words or one-byte opcodes, and both pass through
 * encode_cbg_byte with a running move count. cbg_game_record adds the head and any setup block. An
 * illegal move, or a line structure the word form cannot hold, comes back as nullopt.
 */
#include "support/chessbase/classic_game_writer.h"

#include <array>

#include "chessbase/classic/encoding_mode.h"
#include "chessbase/classic/piece_slots.h"

namespace tavrik::test {

namespace {

using chessbase::CbPiece;

// sqi: ChessBase numbering, file by file.
int sqi_of(chess::Square s) { return chess::file_of(s) * 8 + chess::rank_of(s); }

chess::Square parse_square(std::string_view t) {
  return chess::make_square(t[0] - 'a', t[1] - '1');
}

// A game as a tree: each node a move and the lines that replace it.
struct Node;
using Line = std::vector<Node>;
// The alternatives start from the position before `item`, not after it.
struct Node {
  GameItem item;
  std::vector<Line> alternatives;
};

// A begin hangs a new line on the last move of the open line, so it must follow a move, and begins
// and ends must balance. The pointers in `open` stay valid because an outer line gets no new node
// while a line inside it is open.
Line build_tree(const std::vector<GameItem>& items) {
  Line main;
  std::vector<Line*> open{&main};
  for (const GameItem& it : items) {
    switch (it.kind) {
      case GameItem::kMove:
      case GameItem::kNull: open.back()->push_back(Node{it, {}}); break;
      case GameItem::kBegin: {
        Node& last = open.back()->back();
        last.alternatives.emplace_back();
        open.push_back(&last.alternatives.back());
        break;
      }
      case GameItem::kEnd: open.pop_back(); break;
    }
  }
  return main;
}

// Stream order: at a node with alternatives, the main continuation bracketed first, then
// each alternative but the last bracketed, then the last one unbracketed (it runs to the
// enclosing end).
void stream_line(const Line& line, size_t from, std::vector<GameItem>& out) {
  for (size_t i = from; i < line.size(); ++i) {
    const Node& node = line[i];
    if (node.alternatives.empty()) {
      out.push_back(node.item);
      continue;
    }
    // With main line A C and alternatives B and D to A, the stream is ( A C ) ( B ) D. The
    // recursion writes the rest of this line inside the first bracket, which is why the loop
    // returns afterwards instead of going on to C.
    out.push_back({GameItem::kBegin, {}});
    out.push_back(node.item);
    stream_line(line, i + 1, out);
    out.push_back({GameItem::kEnd, {}});
    for (size_t a = 0; a + 1 < node.alternatives.size(); ++a) {
      out.push_back({GameItem::kBegin, {}});
      stream_line(node.alternatives[a], 0, out);
      out.push_back({GameItem::kEnd, {}});
    }
    stream_line(node.alternatives.back(), 0, out);
    return;
  }
}

// Where a substitution table turns b into c, its inverse turns c back into b. All inverses are
// built on the first call.
const std::array<uint8_t, 256>& inverse_table(int table) {
  static const auto inverses = [] {
    std::array<std::array<uint8_t, 256>, chessbase::kSubstitutionTableCount> inv{};
    for (size_t t = 0; t < inv.size(); ++t) {
      for (int b = 0; b < 256; ++b)
        inv[t][chessbase::kSubstitutionTables[t][b]] = static_cast<uint8_t>(b);
    }
    return inv;
  }();
  return inverses[table];
}

// On this board castling is the king moving onto its own rook, so m.to is the rook's square and
// not where the king ends up.
bool is_castling(const chess::Board& board, chess::Move m) {
  const chess::Piece mover = board.piece_at(m.from);
  const chess::Piece target = board.piece_at(m.to);
  return mover.kind == chess::kKing && target.kind == chess::kRook && target.color == mover.color;
}

// Castling's wing: the rook towards the h-file is the short side.
bool short_castle(chess::Move m) { return chess::file_of(m.to) > chess::file_of(m.from); }

// Our own copy of the one-byte steps, so that a misreading in the decoder shows.
int step_target(CbPiece kind, int step, int sqi, bool white) {
  // Adding 1 goes up a rank and adding 8 goes to the next file. Steps off the edge are not
  // filtered here; the caller compares the result with the target of a legal move.
  static constexpr int king[8] = {1, 9, 8, 7, -1, -9, -8, -7};
  static constexpr int knight[8] = {17, 10, -6, -15, -17, -10, 6, 15};
  const int f = sqi / 8, r = sqi % 8;
  switch (kind) {
    case CbPiece::kKing: return sqi + king[step];
    case CbPiece::kKnight: return sqi + knight[step];
    case CbPiece::kPawn: {
      static constexpr int pawn[4] = {1, 2, 9, -7};
      return sqi + (white ? pawn[step] : -pawn[step]);
    }
    default: {
      // Groups of seven distances: 0 along the file, 1 along the rank, 2 and 3 the diagonals,
      // where a bishop starts. Coordinates wrap at 8, so going left is a long way right: bishop c1
      // to a3 is group 3 with d = 6, which is step 12.
      const int group = step / 7 + (kind == CbPiece::kBishop ? 2 : 0);
      const int d = step % 7 + 1;
      if (group == 0) return f * 8 + ((r + d) & 7);
      if (group == 1) return ((f + d) & 7) * 8 + r;
      if (group == 2) return ((f + d) & 7) * 8 + ((r + d) & 7);
      return ((f + d) & 7) * 8 + ((r - d) & 7);
    }
  }
}

int step_count(CbPiece kind) {
  switch (kind) {
    case CbPiece::kKing: return 8;
    case CbPiece::kKnight: return 8;
    case CbPiece::kPawn: return 4;
    case CbPiece::kQueen: return 28;
    default: return 14;
  }
}

// First opcode of the block of (kind, number), or -1.
int first_opcode(CbPiece kind, int number) {
  // Each block is as long as step_count says: the first queen has 11-38 and the first rook starts
  // at 39. A piece numbered beyond these blocks gets -1 and is written with the escape.
  switch (kind) {
    case CbPiece::kKing: return number == 0 ? 1 : -1;
    case CbPiece::kQueen: return number == 0 ? 11 : number == 1 ? 143 : number == 2 ? 171 : -1;
    case CbPiece::kRook: return number == 0 ? 39 : number == 1 ? 53 : number == 2 ? 199 : -1;
    case CbPiece::kBishop: return number == 0 ? 67 : number == 1 ? 81 : number == 2 ? 213 : -1;
    case CbPiece::kKnight: return number == 0 ? 95 : number == 1 ? 103 : number == 2 ? 227 : -1;
    case CbPiece::kPawn: return number >= 0 && number < 8 ? 111 + 4 * number : -1;
    case CbPiece::kNone: break;
  }
  return -1;
}

// A queen shares the value 0 with a move that promotes nothing.
uint16_t promo_bits(chess::PieceKind k) {
  switch (k) {
    case chess::kRook: return 1u << 12;
    case chess::kBishop: return 2u << 12;
    case chess::kKnight: return 3u << 12;
    default: return 0;
  }
}

// Describes the move for update_piece_slots and must see the board before the move is played.
// Castling returns early, as its own rook on m.to would otherwise count as captured.
chessbase::SlotMove slot_move(const chess::Board& board, chess::Move m) {
  chessbase::SlotMove s;
  const chess::Piece mover = board.piece_at(m.from);
  s.kind = chessbase::cb_piece_of(mover.kind);
  s.white = mover.color == chess::kWhite;
  s.from = sqi_of(m.from);
  if (is_castling(board, m)) {
    const int home = chess::rank_of(m.from);
    const bool is_short = short_castle(m);
    s.to = (is_short ? 6 : 2) * 8 + home;
    s.rook_from = sqi_of(m.to);
    s.rook_to = (is_short ? 5 : 3) * 8 + home;
    return s;
  }
  s.to = sqi_of(m.to);
  const chess::Piece victim = board.piece_at(m.to);
  if (!victim.empty()) {
    s.captured = chessbase::cb_piece_of(victim.kind);
    s.captured_sqi = s.to;
  } else if (mover.kind == chess::kPawn && chess::file_of(m.from) != chess::file_of(m.to)) {
    // En passant: the target is empty, and the pawn taken stands on the target's file and the
    // mover's rank. For e5d6 that is d5, 3 * 8 + 4 = 28.
    s.captured = CbPiece::kPawn;
    s.captured_sqi = chess::file_of(m.to) * 8 + chess::rank_of(m.from);
  }
  if (m.promo != chess::kNoKind) s.promotion = chessbase::cb_piece_of(m.promo);
  return s;
}

struct OneByteState {
  chess::Board board;
  chessbase::PieceSlots slots;
};

// Appends a move's one-byte form (opcode, or escape and word) as plain values.
void one_byte_move(const OneByteState& st, chess::Move m, std::vector<uint8_t>& out) {
  const chess::Board& board = st.board;
  const bool white = board.side_to_move() == chess::kWhite;
  const chess::Piece mover = board.piece_at(m.from);
  const CbPiece kind = chessbase::cb_piece_of(mover.kind);
  const auto escape = [&](uint16_t word) {
    out.push_back(chessbase::kOpEscape);
    out.push_back(static_cast<uint8_t>(word >> 8));
    out.push_back(static_cast<uint8_t>(word & 255));
  };
  if (is_castling(board, m)) {
    if (st.slots[chessbase::slot_range(CbPiece::kKing, white).first] >= 0) {
      out.push_back(short_castle(m) ? 9 : 10);  // king steps 8 and 9
    } else {
      // The escaped castling word names the king's final square twice: White's short side is 48 |
      // 48 << 6 = 0x0C30.
      const int sq = (short_castle(m) ? 6 : 2) * 8 + chess::rank_of(m.from);
      escape(static_cast<uint16_t>(sq | sq << 6));
    }
    return;
  }
  if (m.promo == chess::kNoKind) {
    const int number = chessbase::find_piece_slot(st.slots, kind, white, sqi_of(m.from));
    const int first = first_opcode(kind, number);
    if (first >= 0) {
      // The first match wins. At distance 4 both diagonal groups wrap to the same square (c1 to
      // g5), and the lower step is written.
      for (int s = 0; s < step_count(kind); ++s) {
        if (step_target(kind, s, sqi_of(m.from), white) == sqi_of(m.to)) {
          out.push_back(static_cast<uint8_t>(first + s));
          return;
        }
      }
    }
  }
  // Promotions end here because the one-byte steps have no room for the new piece, as do pieces
  // without an opcode block. a7a8n is 6 | 7 << 6 | 3 << 12 = 0x31C6.
  escape(static_cast<uint16_t>(sqi_of(m.from) | sqi_of(m.to) << 6 | promo_bits(m.promo)));
}

}  // namespace

// Finds the byte b for which table[b - p] gives `value` in subtract-first modes, and table[b] - p
// gives it in the others, all modulo 256. Mode 12 is tested first, so kEncodingModes is not read
// for it.
uint8_t encode_cbg_byte(int mode, uint8_t value, uint8_t p) {
  const bool subtract_first = mode == 12 || chessbase::kEncodingModes[mode].subtract_first;
  const auto& inv = inverse_table(mode);
  return subtract_first ? static_cast<uint8_t>(inv[value] + p)
                        : inv[static_cast<uint8_t>(value + p)];
}

// Tokens are split at spaces only, so brackets need a space on both sides. Nothing is validated: a
// move token must have at least four characters.
std::vector<GameItem> game_items(std::string_view text) {
  std::vector<GameItem> items;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    const std::string_view t = text.substr(i, j - i);
    i = j;
    if (t == "(") {
      items.push_back({GameItem::kBegin, {}});
    } else if (t == ")") {
      items.push_back({GameItem::kEnd, {}});
    } else if (t == "--") {
      items.push_back({GameItem::kNull, {}});
    } else {
      // The squares are kept as written, and is_castling knows castling only as king onto rook, so
      // it has to be spelled e1h1 here, not e1g1.
      chess::Move m{parse_square(t.substr(0, 2)), parse_square(t.substr(2, 2)), chess::kNoKind};
      if (t.size() > 4) {
        switch (t[4]) {
          case 'q': m.promo = chess::kQueen; break;
          case 'r': m.promo = chess::kRook; break;
          case 'b': m.promo = chess::kBishop; break;
          default: m.promo = chess::kKnight; break;
        }
      }
      items.push_back({GameItem::kMove, m});
    }
  }
  return items;
}

std::string game_items_text(const std::vector<GameItem>& items) {
  std::string out;
  for (const GameItem& it : items) {
    if (!out.empty()) out += ' ';
    switch (it.kind) {
      case GameItem::kMove: out += chess::Board::uci(it.move); break;
      case GameItem::kNull: out += "--"; break;
      case GameItem::kBegin: out += '('; break;
      case GameItem::kEnd: out += ')'; break;
    }
  }
  return out;
}

std::optional<std::vector<uint8_t>> encode_cbg_moves(const std::vector<GameItem>& items,
                                                     const chess::Board& start,
                                                     const CbgWriteOptions& options) {
  std::vector<GameItem> stream;
  stream_line(build_tree(items), 0, stream);
  const chessbase::EncodingMode& mode = chessbase::kEncodingModes[options.mode];
  std::vector<uint8_t> out;

  if (!mode.one_byte) {
    // Kept plain until the stream ends, because an end sets its flag on a word already stored.
    std::vector<uint16_t> words;
    std::vector<chess::Board> lines;
    chess::Board board = start;
    bool begin_pending = false;
    for (const GameItem& it : stream) {
      if (it.kind == GameItem::kBegin) {
        // The begin flag is one bit on the line's first word, so two begins before the same move
        // cannot be written. That happens when the first move of a bracketed alternative has
        // alternatives itself.
        if (begin_pending) return std::nullopt;
        begin_pending = true;
        lines.push_back(board);
        continue;
      }
      if (it.kind == GameItem::kEnd) {
        // An end needs a word of its own to mark: an empty line, or a second end on the same word,
        // cannot be expressed.
        if (words.empty() || (words.back() & 0x4000) || begin_pending) return std::nullopt;
        words.back() |= 0x4000;
        // Back to the position before the bracketed line's first move, where the next alternative
        // starts.
        board = lines.back();
        lines.pop_back();
        continue;
      }
      // A null move keeps 0 here and carries only the line flags.
      uint16_t w = 0;
      if (it.kind == GameItem::kNull) {
        if (!board.play_null()) return std::nullopt;
      } else {
        chess::Move m = it.move;
        if (!board.is_legal(m)) return std::nullopt;
        int from = sqi_of(m.from), to = sqi_of(m.to);
        if (is_castling(board, m)) to = (short_castle(m) ? 6 : 2) * 8 + chess::rank_of(m.from);
        // These modes put the target in the low six bits: e2e4 becomes 35 | 33 << 6 = 0x0863
        // instead of 0x08E1.
        if (mode.third_flag) std::swap(from, to);
        w = static_cast<uint16_t>(from | to << 6 | promo_bits(m.promo));
        board.play(m);
      }
      if (begin_pending) w |= 0x8000;
      begin_pending = false;
      words.push_back(w);
    }
    if (options.end_marker) {
      // The main line's end is also a flag on a word, so a game without moves has no word form
      // when the marker is wanted.
      if (words.empty() || (words.back() & 0x4000)) return std::nullopt;
      words.back() |= 0x4000;
    }
    for (size_t k = 0; k < words.size(); ++k) {
      const auto p = static_cast<uint8_t>(k);
      out.push_back(encode_cbg_byte(options.mode, static_cast<uint8_t>(words[k] >> 8), p));
      out.push_back(encode_cbg_byte(options.mode, static_cast<uint8_t>(words[k] & 255), p));
    }
    return out;
  }

  // Board and slots are saved and restored together, since the piece numbers must match the
  // position at the start of each line.
  OneByteState st{start, chessbase::initial_piece_slots(start, mode.third_flag)};
  std::vector<OneByteState> lines;
  // Counts moves in stream order. Line marks do not advance it, the three bytes of an escape share
  // one value, and it is not set back at the end of a line.
  uint8_t p = 0;
  std::vector<uint8_t> plain;
  for (const GameItem& it : stream) {
    plain.clear();
    switch (it.kind) {
      case GameItem::kBegin:
        lines.push_back(st);
        out.push_back(encode_cbg_byte(options.mode, chessbase::kOpBeginLine, p));
        continue;
      case GameItem::kEnd:
        st = lines.back();
        lines.pop_back();
        out.push_back(encode_cbg_byte(options.mode, chessbase::kOpEndLine, p));
        continue;
      case GameItem::kNull:
        if (!st.board.play_null()) return std::nullopt;
        out.push_back(encode_cbg_byte(options.mode, chessbase::kOpNullMove, p));
        ++p;
        continue;
      case GameItem::kMove: break;
    }
    if (!st.board.is_legal(it.move)) return std::nullopt;
    one_byte_move(st, it.move, plain);
    for (uint8_t v : plain) out.push_back(encode_cbg_byte(options.mode, v, p));
    // Must run before the move is played: slot_move reads the mover and the victim from the old
    // position.
    chessbase::update_piece_slots(st.slots, slot_move(st.board, it.move));
    st.board.play(it.move);
    ++p;
  }
  if (options.end_marker) out.push_back(encode_cbg_byte(options.mode, chessbase::kOpEndLine, p));
  return out;
}

// Four head bytes, then one bit for an empty square or five for a piece. With 32 pieces that is 32
// + 32 * 5 = 192 bits, exactly the 24 bytes left, so the board must not hold more.
std::vector<uint8_t> setup_block_bytes(const chess::Board& board) {
  std::vector<uint8_t> block(28, 0);
  const bool black = board.side_to_move() == chess::kBlack;
  // The file is stored plus one so that 0 can mean none: Black to move with en passant on the
  // e-file gives 0x15.
  block[1] = static_cast<uint8_t>((black ? 0x10 : 0) |
                                  (board.ep_file() == chess::kNoFile ? 0 : board.ep_file() + 1));
  uint8_t flags = 0;
  if (board.castle_file(chess::kWhite, chess::Wing::kA) != chess::kNoFile) flags |= 1;
  if (board.castle_file(chess::kWhite, chess::Wing::kH) != chess::kNoFile) flags |= 2;
  if (board.castle_file(chess::kBlack, chess::Wing::kA) != chess::kNoFile) flags |= 4;
  if (board.castle_file(chess::kBlack, chess::Wing::kH) != chess::kNoFile) flags |= 8;
  block[2] = flags;
  block[3] = static_cast<uint8_t>(board.fullmove_number() > 255 ? 255 : board.fullmove_number());
  size_t bit = 32;
  const auto put = [&](unsigned v, int n) {
    for (int k = n - 1; k >= 0; --k, ++bit) {
      if ((v >> k) & 1) block[bit >> 3] |= static_cast<uint8_t>(0x80 >> (bit & 7));
    }
  };
  // Indexed by piece.kind, so the order has to follow that enum. A white king is written as the
  // bits 1 0 001.
  static constexpr unsigned kCodes[6] = {6, 3, 4,
                                         5, 2, 1};  // pawn, knight, bishop, rook, queen, king
  for (int sqi = 0; sqi < 64; ++sqi) {
    const chess::Piece piece = board.piece_at(chess::make_square(sqi / 8, sqi % 8));
    if (piece.empty()) {
      put(0, 1);
    } else {
      put(1, 1);
      put(piece.color == chess::kBlack ? 1 : 0, 1);
      put(kCodes[piece.kind], 3);
    }
  }
  return block;
}

// The moves are encoded from the same position the setup block describes, or from the normal start
// when there is none.
std::optional<std::vector<uint8_t>> cbg_game_record(const std::vector<GameItem>& items,
                                                    const CbgWriteOptions& options) {
  const chess::Board start = options.setup ? *options.setup : chess::Board::startpos();
  std::optional<std::vector<uint8_t>> moves = encode_cbg_moves(items, start, options);
  if (!moves) return std::nullopt;
  std::vector<uint8_t> record(4, 0);
  record[0] = static_cast<uint8_t>(options.mode | (options.setup ? 0x40 : 0));
  if (options.setup) {
    const std::vector<uint8_t> block = setup_block_bytes(*options.setup);
    record.insert(record.end(), block.begin(), block.end());
    // In these two modes `setup_filler` zero bytes stand between the block and the moves.
    if (options.mode == 10 || options.mode == 11)
      record.insert(record.end(), options.setup_filler, 0);
  }
  record.insert(record.end(), moves->begin(), moves->end());
  // The size covers the whole record with its 4-byte head: 300 bytes are written as 00 01 2C.
  const size_t n = record.size();
  record[1] = static_cast<uint8_t>(n >> 16);
  record[2] = static_cast<uint8_t>(n >> 8);
  record[3] = static_cast<uint8_t>(n);
  return record;
}

}  // namespace tavrik::test
