// The 2CB game stream: start headers, move, castling and null-move words, the variation
// tree and its flattening, the damage that keeps a prefix, and a round trip of random
// games with variations through the test-side writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chessbase/twocb/game_stream.h"
#include "chessbase/setup_position.h"
#include "support/chessbase/twocb_bytes.h"
#include "support/chessbase/twocb_stream_writer.h"

namespace tavrik::chessbase {
namespace {

using chess::Board;
using chess::Move;
using namespace test::twocb;

// Wraps the words in a valid frame and decodes them with a fresh scratch. The scratch is gone when
// the result is read, so a DecodedGame must not depend on it.
Result<DecodedGame> decode(const std::vector<uint16_t>& words) {
  chessbase::GameDecodeScratch scratch;
  static std::vector<uint8_t> keep;  // the frame must outlive the call only
  keep = frame(words_to_bytes(words));
  return twocb_decode_game(keep, scratch);
}

// Finds a legal move by its coordinate text, so a test cannot encode a move that the position does
// not allow. Castling is written as the king moving onto its own rook, for example e8h8. An
// unknown text fails the test and returns an empty Move, so that the caller can run on.
Move uci(const Board& b, const std::string& text) {
  chess::MoveList list;
  b.legal_moves(list);
  for (const Move& m : list) {
    if (Board::uci(m) == text) return m;
  }
  ADD_FAILURE() << "no move " << text;
  return Move{};
}

// Words of a line of coordinate moves from `board`, which is played along.
std::vector<uint16_t> line(Board& board, std::initializer_list<const char*> moves) {
  std::vector<uint16_t> words;
  for (const char* text : moves) {
    const Move m = uci(board, text);
    // The word depends on the position before the move, so it has to be computed before play
    // changes the board.
    words.push_back(twocb_move_word(board, m));
    board.play(m);
  }
  return words;
}

// Prints every entry with its annotation key, brackets included, so one string comparison covers
// the order, the nesting and the numbering.
std::string render(const DecodedGame& g) {
  std::string out;
  for (const DecodedMove& m : g.moves) {
    if (!out.empty()) out += ' ';
    switch (m.tag) {
      case DecodedMoveTag::move: out += Board::uci(m.board_move()); break;
      case DecodedMoveTag::null_move: out += "--"; break;
      case DecodedMoveTag::begin_variation: out += "("; break;
      case DecodedMoveTag::end_variation: out += ")"; break;
    }
    out += ':';
    out += std::to_string(m.annotation_key);
  }
  return out;
}

TEST(TwoCbGameStream, EmptyGamesAndTheEndWord) {
  auto empty = decode({1, 0xFFFC, 0xFFFF});
  ASSERT_TRUE(empty.is_ok());
  EXPECT_TRUE(empty->moves.empty());
  EXPECT_TRUE(empty->issues.empty());
  EXPECT_EQ(empty->start, Board::startpos());

  // Without the end word the game still decodes, with an issue as the only sign. Positions are
  // byte offsets, so the end of two words is 4.
  auto unended = decode({1, 0xFFFC});
  ASSERT_TRUE(unended.is_ok());
  ASSERT_EQ(unended->issues.size(), 1u);
  EXPECT_EQ(unended->issues[0].kind, DecodeIssueKind::trailing_bytes);
  EXPECT_EQ(unended->issues[0].value, 0u);
  EXPECT_EQ(unended->issues[0].position, 4u);
  EXPECT_EQ(unended->issues[0].plies, 0u);

  Board b = Board::startpos();
  std::vector<uint16_t> w = {1, 0xFFFC};
  for (uint16_t x : line(b, {"e2e4", "e7e5"})) w.push_back(x);
  w.push_back(0xFFFF);
  w.push_back(0);  // after the end word: ignored
  w.push_back(0xFFFD);
  auto after = decode(w);
  ASSERT_TRUE(after.is_ok());
  EXPECT_EQ(render(*after), "e2e4:1 e7e5:2");
  EXPECT_TRUE(after->issues.empty());
}

TEST(TwoCbGameStream, AlternativesFlattenInBuilderOrder) {
  Board b = Board::startpos();
  const uint16_t m1 = twocb_move_word(b, uci(b, "e2e4"));
  const uint16_t a1 = twocb_move_word(b, uci(b, "d2d4"));
  Board after_m1 = b;
  after_m1.play(uci(b, "e2e4"));
  const uint16_t m2 = twocb_move_word(after_m1, uci(after_m1, "c7c5"));
  // 0xFFFD after a move announces an alternative to it. The move's own line runs on to the next
  // 0xFFFF, and then the board goes back to where it was before the move and the alternative
  // follows. The result puts the alternative before the continuation, so c7c5 comes second in the
  // stream but gets key 3.
  auto g = decode({1, 0xFFFC, m1, 0xFFFD, m2, 0xFFFF, a1, 0xFFFF});
  ASSERT_TRUE(g.is_ok());
  EXPECT_EQ(render(*g), "e2e4:1 (:0 d2d4:2 ):0 c7c5:3");
  EXPECT_TRUE(g->issues.empty());

  // Three first moves: the second alternative branches again before its own line.
  Board x = Board::startpos();
  const uint16_t c1 = twocb_move_word(x, uci(x, "g1f3"));
  // Here d2d4 itself announces a further alternative and its line ends at once. As g1f3 replaces a
  // move from the same position, it comes out as a sibling next to d2d4 and is not nested inside
  // it.
  auto three = decode({1, 0xFFFC, m1, 0xFFFD, m2, 0xFFFF, a1, 0xFFFD, 0xFFFF, c1, 0xFFFF});
  ASSERT_TRUE(three.is_ok());
  EXPECT_EQ(render(*three), "e2e4:1 (:0 d2d4:2 ):0 (:0 g1f3:3 ):0 c7c5:4");
}

// One thread's scratch carries nothing from one game to the next: a game with
// alternatives, one stopped by damage, a plain one, each decoded as alone.
TEST(TwoCbGameStream, ReusedScratchLeavesNoTrace) {
  Board b = Board::startpos();
  const uint16_t m1 = twocb_move_word(b, uci(b, "e2e4"));
  const uint16_t a1 = twocb_move_word(b, uci(b, "d2d4"));
  const uint16_t c1 = twocb_move_word(b, uci(b, "g1f3"));
  Board after_m1 = b;
  after_m1.play(uci(b, "e2e4"));
  const uint16_t m2 = twocb_move_word(after_m1, uci(after_m1, "c7c5"));
  // The order matters: the damaged game follows one with alternatives, so leftovers of an
  // abandoned decode would show in the plain game or in the last one, which branches again.
  const std::vector<std::vector<uint16_t>> games = {
      {1, 0xFFFC, m1, 0xFFFD, m2, 0xFFFF, a1, 0xFFFD, 0xFFFF, c1, 0xFFFF},
      {1, 0xFFFC, m1, m1, 0xFFFF},
      {1, 0xFFFC, a1, 0xFFFF},
      {1, 0xFFFC, m1, 0xFFFD, m2, 0xFFFF, a1, 0xFFFF},
  };
  GameDecodeScratch scratch;
  for (const std::vector<uint16_t>& words : games) {
    const std::vector<uint8_t> bytes = frame(words_to_bytes(words));
    const Result<DecodedGame> reused = twocb_decode_game(bytes, scratch);
    GameDecodeScratch fresh;
    const Result<DecodedGame> alone = twocb_decode_game(bytes, fresh);
    ASSERT_TRUE(reused.is_ok()) << reused.status().message();
    ASSERT_TRUE(alone.is_ok()) << alone.status().message();
    EXPECT_EQ(render(*reused), render(*alone));
    EXPECT_EQ(reused->issues.size(), alone->issues.size());
  }
}

TEST(TwoCbGameStream, DamageKeepsTheMovesBefore) {
  Board b = Board::startpos();
  const uint16_t e4 = twocb_move_word(b, uci(b, "e2e4"));
  struct Case {
    const char* name;
    std::vector<uint16_t> words;
    DecodeIssueKind kind;
    uint32_t value, position, plies;
    const char* moves;
  };
  const uint16_t black_king_word = 22009;  // a black move while white is to move
  // Positions are byte offsets of the offending word: index 2 gives 4 and index 3 gives 6. The ply
  // count says how many moves were kept. Words after the damage, such as the 0xFFFF in several
  // cases, must not add a second issue.
  const Case cases[] = {
      {"branch at the start", {1, 0xFFFC, 0xFFFD, e4, 0xFFFF}, DecodeIssueKind::unknown_word, 0xFFFD, 4, 0, ""},
      {"word 0", {1, 0xFFFC, e4, 0, 0xFFFF}, DecodeIssueKind::unknown_word, 0, 6, 1, "e2e4:1"},
      {"setup word", {1, 0xFFFC, e4, 49197, 0xFFFF}, DecodeIssueKind::unknown_word, 49197, 6, 1, "e2e4:1"},
      {"0xFFFE", {1, 0xFFFC, 0xFFFE}, DecodeIssueKind::unknown_word, 0xFFFE, 4, 0, ""},
      {"wrong side", {1, 0xFFFC, black_king_word}, DecodeIssueKind::illegal_move, black_king_word, 4, 0, ""},
      {"illegal", {1, 0xFFFC, e4, e4, 0xFFFF}, DecodeIssueKind::illegal_move, e4, 6, 1, "e2e4:1"},
      {"castle through pieces", {1, 0xFFFC, 45354}, DecodeIssueKind::illegal_move, 45354, 4, 0, ""},
      {"black castles on white's move", {1, 0xFFFC, 45356}, DecodeIssueKind::illegal_move, 45356, 4, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = decode(c.words);
    ASSERT_TRUE(g.is_ok()) << g.status().message();
    ASSERT_EQ(g->issues.size(), 1u);
    EXPECT_EQ(g->issues[0].kind, c.kind);
    EXPECT_EQ(g->issues[0].value, c.value);
    EXPECT_EQ(g->issues[0].position, c.position);
    EXPECT_EQ(g->issues[0].plies, c.plies);
    EXPECT_EQ(render(*g), c.moves);
  }
}

TEST(TwoCbGameStream, CastlingNeedsTheRight) {
  // White has lost the short right (h-rook moved and back), keeps the long one.
  Board b = Board::startpos();
  std::vector<uint16_t> w = {1, 0xFFFC};
  // The bishop and the knight have left f1 and g1, so nothing stands between king and rook and the
  // lost right is the only reason to refuse. Ten plies leave White to move.
  for (uint16_t x : line(b, {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "h1g1", "f8c5", "g1h1", "d7d6"})) {
    w.push_back(x);
  }
  std::vector<uint16_t> short_castle = w;
  short_castle.push_back(45354);  // white short
  auto refused = decode(short_castle);
  ASSERT_TRUE(refused.is_ok());
  ASSERT_EQ(refused->issues.size(), 1u);
  EXPECT_EQ(refused->issues[0].kind, DecodeIssueKind::illegal_move);
  EXPECT_EQ(refused->issues[0].plies, 10u);

  // Black may castle short: king e8 onto the rook on h8; any word of the same class works.
  w.push_back(twocb_move_word(b, uci(b, "d2d3")));
  b.play(uci(b, "d2d3"));
  // Castling words repeat in steps of four from 45353: an offset of 4 * 100 + 3 has the same
  // remainder as 45356, Black's short castling. White's d2d3 has to come first so that it is
  // Black's turn.
  w.push_back(45353 + 4 * 100 + 3);
  w.push_back(0xFFFF);
  auto castled = decode(w);
  ASSERT_TRUE(castled.is_ok());
  EXPECT_TRUE(castled->issues.empty());
  EXPECT_EQ(Board::uci(castled->moves.back().board_move()), "e8h8");
}

TEST(TwoCbGameStream, NullMoves) {
  Board b = Board::startpos();
  std::vector<uint16_t> w = {1, 0xFFFC, twocb_move_word(b, uci(b, "e2e4")), 0xFFFA};
  // The board must follow the stream, null move included, because the word for d1h5 is made for
  // White moving twice in a row.
  b.play(uci(b, "e2e4"));
  b.play_null();
  w.push_back(twocb_move_word(b, uci(b, "d1h5")));
  w.push_back(0xFFFF);
  auto g = decode(w);
  ASSERT_TRUE(g.is_ok());
  EXPECT_EQ(render(*g), "e2e4:1 --:2 d1h5:3");

  // A null move while in check fails the whole game.
  Board c = Board::startpos();
  std::vector<uint16_t> check = {1, 0xFFFC};
  // The queen on h5 checks the king on e8 through the empty square f7. Unlike an illegal move,
  // which keeps the moves before it, a null move here gives an error and no game.
  for (uint16_t x : line(c, {"e2e4", "f7f6", "d1h5"})) check.push_back(x);
  check.push_back(0xFFFA);
  check.push_back(0xFFFF);
  EXPECT_EQ(decode(check).status().message(), "Null move not allowed (in check)");
}

TEST(TwoCbGameStream, HeaderErrors) {
  chessbase::GameDecodeScratch scratch;
  struct Case {
    std::vector<uint16_t> words;
    const char* error;
  };
  // The rows walk through the header word by word. Chess960 numbers end at 959, so 960 is refused.
  // The setup words 49196 and 49933 lie just below and just above the range that encodes a piece
  // on a square.
  const Case cases[] = {
      {{1}, "2CBG stream truncated in its header"},
      {{2, 0xFFFC}, "2CBG stream starts 0002 FFFC"},
      {{1, 0x00AB}, "2CBG stream starts 0001 00AB"},
      {{3, 0xFFFB}, "unknown 2CBG stream kind 0003"},
      {{2, 0xFFFB}, "2CBG stream truncated in its header"},
      {{2, 0xFFFB, 518}, "2CBG stream truncated in its header"},
      {{2, 0xFFFB, 960, 0xFFFC}, "bad 2CBG Chess960 header, sp 960"},
      {{2, 0xFFFB, 518, 0xFFFF}, "bad 2CBG Chess960 header, sp 518"},
      {{1, 0xFFFB, 1, 0}, "2CBG stream truncated in its header"},
      {{1, 0xFFFB, 1, 0, 0, 49197}, "2CBG stream truncated in its header"},
      {{1, 0xFFFB, 1, 0, 0, 0xFFFB, 0xFFFC}, "bad 2CBG setup word FFFB"},
      {{1, 0xFFFB, 1, 0, 0, 49196, 0xFFFC}, "bad 2CBG setup word C02C"},
      {{2, 0xFFFB, 1000, 1, 0, 0, 49933, 0xFFFC}, "bad 2CBG setup word C30D"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.words).status().message(), c.error);
  }
  std::vector<uint8_t> no_magic = frame(words_to_bytes(std::vector<uint16_t>{1, 0xFFFC, 0xFFFF}));
  no_magic[7] = 0;
  EXPECT_EQ(twocb_decode_game(no_magic, scratch).status().message(), "2CBG record magic missing");
  // A setup that is no position is the setup's own error.
  const std::string lone = decode({1, 0xFFFB, 1, 0, 0, 0xFFFC}).status().message();
  // Only the beginning of the message is compared, since rfind with position 0 can match nowhere
  // else; the rest is free to change.
  EXPECT_EQ(lone.rfind("Invalid setup FEN '8/8/8/8/8/8/8/8 w - - 0 1'", 0), 0u) << lone;
}

TEST(TwoCbGameStream, SetupWords) {
  // A piece word is 49197 plus 64 for each piece kind plus the square, counted file by file: 49203
  // is square 6, a7. Pawns come last and have just six squares per file, so 49837 is a2 and 49884,
  // which is 47 higher, is h7. The 77 lies behind the closing 0xFFFC and must stay unread, so
  // next_word is its index, 8.
  const std::vector<uint16_t> words = {1, 0, 0, 49203, 49837, 49884, 49197 + 320 + 7 * 8 + 7, 0xFFFC, 77};
  const std::vector<uint8_t> bytes = words_to_bytes(words);
  auto setup = parse_setup_words(TwoCbWords(bytes.data(), words.size()), 0);
  ASSERT_TRUE(setup.is_ok()) << setup.status().message();
  EXPECT_EQ(setup->next_word, 8u);
  // King on square 6 (a7), pawns a2 and h7, black king h8.
  EXPECT_EQ(setup->board.fen(), "7k/K6P/8/8/8/8/P7/8 w - - 0 1");

  // Stream kinds 1 and 2 carry the same block; castling flags and en passant come through.
  const std::vector<PlacedPiece> pieces = {{4 * 8 + 0, 'K'}, {0, 'R'}, {7 * 8, 'R'}, {4 * 8 + 7, 'k'},
                                           {3 * 8 + 4, 'p'}, {4 * 8 + 4, 'P'}};
  for (int kind : {1, 2}) {
    // White is to move with flags 3, which come back as KQ, and the en passant file 3 is d, so the
    // target is d6. The black pawn on d5 beside the white one on e5 makes that capture possible.
    std::vector<uint16_t> w = setup_start(kind, pieces, false, 3, 3, 12);
    w.push_back(0xFFFF);
    auto g = decode(w);
    ASSERT_TRUE(g.is_ok()) << g.status().message();
    EXPECT_EQ(g->start.fen(), "4k3/8/8/3pP3/8/8/8/R3K2R w KQ d6 0 12");
  }
}

TEST(TwoCbGameStream, Chess960Starts) {
  // Number 518 is the ordinary start position, so the board must equal startpos, castling rooks
  // included.
  auto standard = decode({2, 0xFFFB, 518, 0xFFFC, 0xFFFF});
  ASSERT_TRUE(standard.is_ok());
  EXPECT_EQ(standard->start, Board::startpos());
  EXPECT_EQ(standard->start.castle_file(chess::kWhite, chess::Wing::kA), 0);
  EXPECT_EQ(standard->start.castle_file(chess::kBlack, chess::Wing::kH), 7);

  // A start with king f1, knight g1 and rook h1: once the knight is out, castling short
  // puts the king onto the h-rook.
  uint16_t number = 0;
  // The search has no upper bound of its own and relies on such a start existing below 960, as
  // RBBNQKNR does.
  while (!(Board::chess960(number)->piece_at(5).kind == chess::kKing &&
           Board::chess960(number)->piece_at(6).kind == chess::kKnight &&
           Board::chess960(number)->piece_at(7).kind == chess::kRook)) {
    ++number;
  }
  Board b = *Board::chess960(number);
  std::vector<uint16_t> w = chess960_start(number);
  for (uint16_t x : line(b, {"g1h3", "g7g6"})) w.push_back(x);
  // The word is the one for White's short castling from the standard start. It names the side and
  // the wing but no squares, so the same word means f1h1 here.
  w.push_back(45354);
  w.push_back(0xFFFF);
  auto g = decode(w);
  ASSERT_TRUE(g.is_ok()) << g.status().message();
  EXPECT_EQ(g->start.fen(), Board::chess960(number)->fen());
  EXPECT_TRUE(g->issues.empty());
  EXPECT_EQ(Board::uci(g->moves.back().board_move()), "f1h1");
}

TEST(TwoCbGameStream, DeepNestingIsBoundedWithoutRecursion) {
  // A knight shuffle with a branch before each move: every branch stays open.
  auto nested = [](size_t branches) {
    Board b = Board::startpos();
    std::vector<uint16_t> w = {1, 0xFFFC};
    // The four knight moves lead back to the same position, so the line can be made as long as
    // needed without running out of legal moves.
    const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (size_t i = 0; i <= branches; ++i) {
      const Move m = uci(b, cycle[i % 4]);
      w.push_back(twocb_move_word(b, m));
      b.play(m);
      if (i < branches) w.push_back(0xFFFD);
    }
    // One end word closes the main line, and each further one closes an alternative without moves.
    // Empty alternatives leave no brackets, which is why the result below holds just
    // kMaxVariationDepth + 1 moves.
    for (size_t i = 0; i <= branches; ++i) w.push_back(0xFFFF);
    return w;
  };
  auto at_limit = decode(nested(kMaxVariationDepth));
  ASSERT_TRUE(at_limit.is_ok()) << at_limit.status().message();
  EXPECT_EQ(at_limit->moves.size(), kMaxVariationDepth + 1);
  EXPECT_TRUE(at_limit->issues.empty());
  EXPECT_EQ(decode(nested(kMaxVariationDepth + 1)).status().message(), "Variation nesting too deep");
  // Far beyond the limit, a decoder that called itself per branch could run out of stack before it
  // noticed the depth.
  EXPECT_EQ(decode(nested(100000)).status().message(), "Variation nesting too deep");

  // Alternatives chained one inside the other, each line branching at once: the stream
  // never holds more than one branch open, but the variations nest as deep as the chain.
  auto chained = [](size_t levels) {
    Board b = Board::startpos();
    std::vector<uint16_t> w = {1, 0xFFFC};
    const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (size_t i = 0; i < levels; ++i) {
      const Move alt = uci(b, cycle[i % 4]);
      chess::MoveList list;
      b.legal_moves(list);
      // The main move can be any legal move other than the alternative. It is never played on the
      // board, because the chain goes on from the alternative.
      const Move main = list.moves[0] == alt ? list.moves[1] : list.moves[0];
      w.push_back(twocb_move_word(b, main));
      w.push_back(0xFFFD);
      w.push_back(0xFFFF);
      w.push_back(twocb_move_word(b, alt));
      b.play(alt);
    }
    w.push_back(0xFFFF);
    return w;
  };
  auto deep = decode(chained(kMaxVariationDepth));
  ASSERT_TRUE(deep.is_ok()) << deep.status().message();
  EXPECT_TRUE(deep->issues.empty());
  // Each level adds four entries: the main move, the opening bracket, the alternative and the
  // closing bracket.
  EXPECT_EQ(deep->moves.size(), 4 * kMaxVariationDepth);
  size_t depth = 0, deepest = 0;
  for (const DecodedMove& m : deep->moves) {
    if (m.tag == DecodedMoveTag::begin_variation) deepest = std::max(deepest, ++depth);
    if (m.tag == DecodedMoveTag::end_variation) --depth;
  }
  EXPECT_EQ(deepest, kMaxVariationDepth);
  // The counter is back at zero only if every opened variation was closed again.
  EXPECT_EQ(depth, 0u);
  EXPECT_EQ(decode(chained(kMaxVariationDepth + 1)).status().message(), "Variation nesting too deep");
  EXPECT_EQ(decode(chained(100000)).status().message(), "Variation nesting too deep");
}

// --- Round trip of random games -------------------------------------------------------

struct TreeNode {
  Move move;
  bool null_move = false;
  std::vector<TreeNode> children;
};

// Grows random game trees. The node count is reset for each game, while the counters of special
// moves add up over the whole test.
struct Generator {
  std::mt19937 rng;
  int nodes = 0;
  // What the games held, so that the test can tell it met each kind.
  int castles_short = 0, castles_long = 0, en_passant = 0, promotions = 0, null_moves = 0, variations = 0;

  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

  // Picks a legal move, or nothing in mate and stalemate. When special moves are on offer, one of
  // them is taken at least 70 percent of the time, so that the counters checked at the end do not
  // stay at zero.
  std::optional<Move> pick(const Board& b) {
    chess::MoveList list;
    b.legal_moves(list);
    if (list.size == 0) return std::nullopt;
    // Castling, promotions and en passant are rare in random play: take them when offered.
    std::vector<Move> special;
    for (const Move& m : list) {
      const chess::Piece p = b.piece_at(m.from), t = b.piece_at(m.to);
      const bool castle = p.kind == chess::kKing && t.kind == chess::kRook && t.color == p.color;
      const bool ep = p.kind == chess::kPawn && chess::file_of(m.from) != chess::file_of(m.to) && t.empty();
      if (castle || ep || m.promo != chess::kNoKind) special.push_back(m);
    }
    const Move m = !special.empty() && chance(0.7) ? special[rng() % special.size()] : list.moves[rng() % list.size];
    const chess::Piece p = b.piece_at(m.from), t = b.piece_at(m.to);
    if (p.kind == chess::kKing && t.kind == chess::kRook && t.color == p.color) {
      // The rook's file relative to the king's tells the wing, which also holds for Chess960
      // starts where neither stands on its usual square.
      ++(chess::file_of(m.to) < chess::file_of(m.from) ? castles_long : castles_short);
    }
    if (p.kind == chess::kPawn && chess::file_of(m.from) != chess::file_of(m.to) && t.empty()) ++en_passant;
    if (m.promo != chess::kNoKind) ++promotions;
    return m;
  }

  // Adds children below node for the position b. The recursion is bounded by length, which shrinks
  // along the main line and restarts at 0 to 11 for an alternative, and alternatives appear only
  // above depth 4. The 3000 nodes are a soft limit, because loops already running may still add
  // their siblings. Two siblings may carry the same move, and the decoder has to keep both.
  void grow(TreeNode& node, const Board& b, int length, int depth) {
    if (length == 0 || nodes > 3000) return;
    const int alternatives = depth < 4 && chance(0.12) ? 1 + static_cast<int>(rng() % 2) : 0;
    for (int i = 0; i <= alternatives; ++i) {
      TreeNode child;
      Board next = b;
      // A null move in check would make the decoder refuse the whole game.
      if (!b.in_check() && chance(0.03)) {
        child.null_move = true;
        next.play_null();
        ++null_moves;
      } else {
        const std::optional<Move> m = pick(b);
        if (!m) return;
        child.move = *m;
        next.play(*m);
      }
      ++nodes;
      variations += i > 0;
      grow(child, next, i == 0 ? length - 1 : static_cast<int>(rng() % 12), depth + (i > 0));
      node.children.push_back(std::move(child));
    }
  }
};

uint16_t word_of(const TreeNode& n, const Board& b) { return n.null_move ? kNullWord : twocb_move_word(b, n.move); }

Board after(const TreeNode& n, const Board& b) {
  Board next = b;
  if (n.null_move) {
    next.play_null();
  } else {
    next.play(n.move);
  }
  return next;
}

// Writes the children in stream order: move, branch word if a sibling follows, the move's own
// line, return word. The last child gets no return word, because its line ends together with the
// enclosing one, whose end word the caller writes. Two children A and B thus give A, branch, line
// of A, return, B, line of B.
void encode(const TreeNode& node, const Board& b, std::vector<uint16_t>& w) {
  const size_t n = node.children.size();
  for (size_t i = 0; i < n; ++i) {
    const TreeNode& c = node.children[i];
    w.push_back(word_of(c, b));
    const bool more = i + 1 < n;
    if (more) w.push_back(kBranchWord);
    encode(c, after(c, b), w);
    if (more) w.push_back(kReturnWord);
  }
}

// States the expected flat order directly from the tree: main move, each alternative in brackets
// with its whole line, and only then the continuation of the main move. It shares no code with the
// stream encoder, so a wrong order there would show.
void expect_flat(const TreeNode& node, std::vector<std::string>& out) {
  auto text = [](const TreeNode& c) { return c.null_move ? std::string("--") : Board::uci(c.move); };
  if (node.children.empty()) return;
  out.push_back(text(node.children[0]));
  for (size_t i = 1; i < node.children.size(); ++i) {
    out.push_back("(");
    out.push_back(text(node.children[i]));
    expect_flat(node.children[i], out);
    out.push_back(")");
  }
  expect_flat(node.children[0], out);
}

TEST(TwoCbGameStream, RandomGamesRoundTrip) {
  Generator gen{std::mt19937(1)};
  int chess960_games = 0;
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE(seed);
    // Seeding anew and resetting the node count make each game depend on its seed alone, so the
    // seed in a failure trace is enough to rebuild it.
    gen.rng.seed(seed);
    gen.nodes = 0;
    std::vector<uint16_t> w;
    Board start = Board::startpos();
    if (seed % 3 == 1) {
      const uint16_t number = static_cast<uint16_t>(seed * 37 % 960);
      w = chess960_start(number);
      ++chess960_games;
      const Board raw = *Board::chess960(number);
      // The expected start is built from the piece list, with White to move, all four castling
      // flags (15), no en passant file and move number 1. The comparison below is between whole
      // boards and not just between FENs.
      start = setup_to_board(board_piece_list(raw), false, 15, std::nullopt, 1).value();
    } else {
      w = standard_start();
    }
    TreeNode root;
    gen.grow(root, start, 20 + static_cast<int>(seed % 60), 0);
    encode(root, start, w);
    // Ends the main line, which encode leaves open.
    w.push_back(kReturnWord);
    auto g = decode(w);
    ASSERT_TRUE(g.is_ok()) << g.status().message();
    EXPECT_TRUE(g->issues.empty());
    EXPECT_EQ(g->start, start);
    std::vector<std::string> expected;
    expect_flat(root, expected);
    ASSERT_EQ(g->moves.size(), expected.size());
    uint32_t key = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      const DecodedMove& m = g->moves[i];
      std::string got;
      switch (m.tag) {
        case DecodedMoveTag::move: got = Board::uci(m.board_move()); break;
        case DecodedMoveTag::null_move: got = "--"; break;
        case DecodedMoveTag::begin_variation: got = "("; break;
        case DecodedMoveTag::end_variation: got = ")"; break;
      }
      ASSERT_EQ(got, expected[i]) << i;
      // Moves and null moves are numbered from 1 in flat order across all variations. Brackets
      // have key 0 and do not advance the counter.
      EXPECT_EQ(m.annotation_key, m.is_ply() ? ++key : 0u);
    }
  }
  // Without these checks the round trip could pass although random play never produced the harder
  // cases.
  EXPECT_GT(chess960_games, 0);
  EXPECT_GT(gen.castles_short, 0);
  EXPECT_GT(gen.castles_long, 0);
  EXPECT_GT(gen.en_passant, 0);
  EXPECT_GT(gen.promotions, 0);
  EXPECT_GT(gen.null_moves, 0);
  EXPECT_GT(gen.variations, 0);
}

}  // namespace
}  // namespace tavrik::chessbase

namespace tavrik::chessbase {
namespace {

// The writer's builder-order encoder against the decoder, on games written as text (in
// the one order the decoder gives back: sibling alternatives side by side).
TEST(TwoCbGameStream, BuilderOrderGamesRoundTrip) {
  // A bracket holds an alternative to the move just before it, and two brackets side by side
  // replace the same move. The samples include the empty game, a null move as an alternative, and
  // variations two and three levels deep.
  const char* games[] = {
      "",
      "e2e4",
      "e2e4 ( d2d4 ) e7e5",
      "e2e4 ( d2d4 d7d5 ( g8f6 c2c4 ) c2c4 ) ( c2c4 ) e7e5 g1f3 ( f1c4 ) ( -- ) b8c6",
      "e2e4 e7e5 ( c7c5 g1f3 ( b1c3 ) ) ( c7c6 d2d4 ( b1c3 d7d5 ( g7g6 ) ) ) -- g8f6",
  };
  for (const char* text : games) {
    const std::vector<test::GameItem> items = test::game_items(text);
    std::vector<uint16_t> w = standard_start();
    // No return word is added here: stream_words has to supply the end word itself, or the decoder
    // would report an issue.
    const std::vector<uint16_t> moves = stream_words(items, Board::startpos());
    w.insert(w.end(), moves.begin(), moves.end());
    auto g = decode(w);
    ASSERT_TRUE(g.is_ok()) << text;
    EXPECT_TRUE(g->issues.empty()) << text;
    std::vector<test::GameItem> back;
    for (const DecodedMove& m : g->moves) {
      switch (m.tag) {
        case DecodedMoveTag::move: back.push_back({test::GameItem::kMove, m.board_move()}); break;
        case DecodedMoveTag::null_move: back.push_back({test::GameItem::kNull, {}}); break;
        case DecodedMoveTag::begin_variation: back.push_back({test::GameItem::kBegin, {}}); break;
        case DecodedMoveTag::end_variation: back.push_back({test::GameItem::kEnd, {}}); break;
      }
    }
    // The decoded game is turned back into text and must match exactly, so the samples need the
    // spacing that game_items_text writes.
    EXPECT_EQ(test::game_items_text(back), text);
  }
}

}  // namespace
}  // namespace tavrik::chessbase
