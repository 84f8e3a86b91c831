#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "notation/fen_lenient.h"
#include "notation_test_util.h"

namespace tavrik {
namespace {

using chess::Wing;

// Reading the returned text again gives the same text and board.
void expect_idempotent(const LenientFen& first) {
  const std::optional<LenientFen> again = parse_fen_lenient(first.text);
  ASSERT_TRUE(again) << first.text;
  EXPECT_EQ(again->text, first.text);
  EXPECT_TRUE(again->board == first.board) << first.text;
}

struct Accepted {
  std::string_view input;
  std::string_view text;  // the text settled on; empty: refused
};

const Accepted kAccepted[] = {
    // Clean and normalised white space.
    {testing::kStartFen, testing::kStartFen},
    {"  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR  w\tKQkq -\r\n0 1\n", testing::kStartFen},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\vw\fKQkq - 0 1", testing::kStartFen},
    // No-break space, next line, em space, ideographic space, narrow no-break space.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\xC2\xA0w\xC2\x85KQkq\xE2\x80\x83-\xE3\x80\x80"
     "0\xE2\x80\xAF"
     "1",
     testing::kStartFen},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\xE1\x9A\x80w\xE2\x80\xA8KQkq\xE2\x80\xA9-"
     "\xE2\x81\x9F"
     "0\xE2\x80\x8A"
     "1",
     testing::kStartFen},
    // Without the clocks (puzzle and study collections): completed with "0 1", also when
    // the castling field needs repairing.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", testing::kStartFen},
    {" 8/8/1KP5/3r4/8/8/8/k7\tb  - - ", "8/8/1KP5/3r4/8/8/8/k7 b - - 0 1"},
    {"4k3/8/8/8/4pP2/8/8/4K3 b - f3", "4k3/8/8/8/4pP2/8/8/4K3 b - f3 0 1"},
    {"r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq -", "r3k2r/8/8/8/8/8/8/R3K1R1 w Qkq - 0 1"},
    // Shredder letters read through the Chess960 notation and stay as written.
    {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
     "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1"},
    // A Chess960 start written with KQkq keeps KQkq in the text.
    {"nrbkqbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBKQBRN w KQkq - 0 1",
     "nrbkqbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBKQBRN w KQkq - 0 1"},
    // White's h-rook has left: the largest readable subset stays.
    {"r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K1R1 w Qkq - 0 1"},
    // Two letters for one right cannot stand together; of equal subsets the lower mask
    // (the earlier letter) wins.
    {"r3k2r/8/8/8/8/8/8/R3K2R w KH - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w K - 0 1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w HK - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w H - 0 1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkqA - 0 1", ""},
    {"r3k2r/8/8/8/8/8/8/R3K2R w QAkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1"},
    // Nothing of the field can stand.
    {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    // A letter that is no castling letter at all is dropped.
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQxq - 3 9", "r3k2r/8/8/8/8/8/8/R3K2R b KQq - 3 9"},
    // Only white stands as in a start position: its K becomes the g-rook, black's k stays
    // unmapped and is dropped.
    {"1r1k2r1/8/8/8/8/8/PPPPPPPP/NRBKQBRN w KQk - 0 1",
     "1r1k2r1/8/8/8/8/8/PPPPPPPP/NRBKQBRN w KQ - 0 1"},
};

TEST(FenLenient, AcceptedTexts) {
  for (const Accepted& c : kAccepted) {
    const std::optional<LenientFen> r = parse_fen_lenient(c.input);
    if (c.text.empty()) {
      EXPECT_FALSE(r) << c.input;
      continue;
    }
    ASSERT_TRUE(r) << c.input;
    EXPECT_EQ(r->text, c.text);
    expect_idempotent(*r);
  }
}

TEST(FenLenient, Chess960StartWithKQkqGetsTheRookFiles) {
  const auto r = parse_fen_lenient("nrbkqbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBKQBRN w KQkq - 0 1");
  ASSERT_TRUE(r);
  for (chess::Color c : {chess::kWhite, chess::kBlack}) {
    EXPECT_EQ(r->board.castle_file(c, Wing::kH), 6);
    EXPECT_EQ(r->board.castle_file(c, Wing::kA), 1);
  }
}

TEST(FenLenient, RepairKeepsTheRightsThatStand) {
  const auto r = parse_fen_lenient("r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq - 0 1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->board.castle_file(chess::kWhite, Wing::kH), chess::kNoFile);
  EXPECT_EQ(r->board.castle_file(chess::kWhite, Wing::kA), 0);
  EXPECT_EQ(r->board.castle_file(chess::kBlack, Wing::kH), 7);
  EXPECT_EQ(r->board.castle_file(chess::kBlack, Wing::kA), 0);
}

TEST(FenLenient, Refused) {
  const std::string_view refused[] = {
      "",
      "   \t\n",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0",
      // Four fields with a bad one stay refused once completed.
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra",
      // Five castling letters are not repaired.
      "r3k2r/8/8/8/8/8/8/R3K1R1 w KQkqK - 0 1",
      // "-" on an otherwise invalid FEN.
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w - - 0 1",
      // A bad board, whatever the castling field.
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1",
      "r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq - x 1",
  };
  for (std::string_view fen : refused) EXPECT_FALSE(parse_fen_lenient(fen)) << fen;
}

TEST(FenLenient, KeepFlaggedChars) {
  const std::array<std::string_view, 4> letters{"K", "Q", "k", "q"};
  EXPECT_EQ(keep_flagged_chars(letters, 0), "");
  EXPECT_EQ(keep_flagged_chars(letters, 0b0001), "K");
  EXPECT_EQ(keep_flagged_chars(letters, 0b0110), "Qk");
  EXPECT_EQ(keep_flagged_chars(letters, 0b1001), "Kq");
  EXPECT_EQ(keep_flagged_chars(letters, 0b1111), "KQkq");
  EXPECT_EQ(keep_flagged_chars(letters, 0xFFFFFFF0u), "");
  const std::array<std::string_view, 2> wide{"\xC3\xA4", "K"};
  EXPECT_EQ(keep_flagged_chars(wide, 1), "\xC3\xA4");
}

}  // namespace
}  // namespace tavrik

namespace tavrik {
namespace {

std::string with_castling(const std::string& fen, std::string_view field) {
  const size_t a = fen.find(' ', fen.find(' ') + 1);
  const size_t b = fen.find(' ', a + 1);
  return fen.substr(0, a + 1) + std::string(field) + fen.substr(b);
}

// Positions near a few roots, each with many castling fields, plain and repaired: the
// board's own FEN reads back unchanged, and every accepted text is a fixed point.
TEST(FenLenient, IdempotentOverManyPositionsAndCastlingFields) {
  const std::string_view roots[] = {
      testing::kStartFen,
      testing::kKiwipeteFen,
      "nrbkqbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBKQBRN w KQkq - 0 1",
      "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1",
  };
  const std::string_view fields[] = {"KQkq", "KQ", "kq", "Kq", "Qk", "HAha", "GBgb",
                                     "BGbg", "K", "q", "-", "KQkqx", "xyz", "AH", "Hh"};
  int accepted = 0;
  for (std::string_view root : roots) {
    std::vector<chess::Board> boards{parse_fen_lenient(root)->board};
    for (int ply = 0; ply < 2; ++ply) {
      std::vector<chess::Board> next;
      for (const chess::Board& b : boards) {
        chess::MoveList moves;
        b.legal_moves(moves);
        for (const chess::Move m : moves) {
          chess::Board after = b;
          after.play(m);
          next.push_back(after);
        }
      }
      boards.insert(boards.end(), next.begin(), next.end());
    }
    if (boards.size() > 300) boards.resize(300);
    for (const chess::Board& b : boards) {
      const std::string fen = b.fen();
      const auto own = parse_fen_lenient(fen);
      ASSERT_TRUE(own) << fen;
      EXPECT_EQ(own->text, fen);
      EXPECT_TRUE(own->board == b) << fen;
      for (std::string_view field : fields) {
        const auto r = parse_fen_lenient(with_castling(fen, field));
        if (!r) continue;
        ++accepted;
        expect_idempotent(*r);
      }
    }
  }
  EXPECT_GT(accepted, 1000);
}

}  // namespace
}  // namespace tavrik
