/*
 * Generates the numbered list of moves that move words index. build_move_table writes one invalid
 * entry, then the piece moves of white and of black, then the pawn moves of each side, all through
 * a Writer that counts as it goes. An entry's position is its meaning, so the order of the calls,
 * loops, step lists and repeats must not change. move_table runs the build once and hands out the
 * shared result.
 */
#include "chessbase/twocb/move_table.h"

#include <memory>
#include <mutex>
#include <string>

namespace tavrik::chessbase {

namespace {

struct Step {
  int file;
  int rank;
};

constexpr Step kKingSteps[8] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
// Diagonals come first and straight lines last, so bishops use steps 0 to 3 and rooks 4 to 7 of
// the same list. Reordering it would renumber the moves of all three pieces.
constexpr Step kQueenSteps[8] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}};
constexpr Step kKnightSteps[8] = {{-2, -1}, {-2, 1}, {2, -1}, {2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}};

constexpr uint8_t kPawn = 0, kKnight = 1, kBishop = 2, kRook = 3, kQueen = 4, kKing = 5;
constexpr uint8_t kNoPromotion = 6;
constexpr uint8_t kPromotions[4] = {kQueen, kKnight, kBishop, kRook};

// Example: e4 is file 4, rank 3, so 4 * 8 + 3 = 35.
constexpr uint8_t table_square(int file, int rank) { return static_cast<uint8_t>(file * 8 + rank); }

// Appends entries while there is room; the count is judged by the caller, so a rule that
// made too many is reported rather than written past the end.
struct Writer {
  MoveTable& table;
  size_t count = 0;
  void push(uint8_t side, uint8_t piece, uint8_t promotion, uint8_t from, uint8_t to, int times) {
    for (int i = 0; i < times; ++i, ++count) {
      if (count < kMoveTableSize) table.entries[count] = MoveTableEntry{side, piece, promotion, from, to};
    }
  }
};

void piece_moves(Writer& w, uint8_t side, uint8_t piece, const Step* steps, int first, int last, bool slides) {
  for (int file = 0; file < 8; ++file) {
    for (int rank = 0; rank < 8; ++rank) {
      for (int d = first; d < last; ++d) {
        for (int dist = 1;; ++dist) {
          const int f = file + steps[d].file * dist, r = rank + steps[d].rank * dist;
          if (f < 0 || f > 7 || r < 0 || r > 7) break;
          // Each move fills six equal entries in a row. The white king on a1 comes first: a2 takes
          // entries 1 to 6, b1 7 to 12 and b2 13 to 18.
          w.push(side, piece, kNoPromotion, table_square(file, rank), table_square(f, r), 6);
          if (!slides) break;
        }
      }
    }
  }
}

void pawn_moves(Writer& w, uint8_t side) {
  const bool white = side == 0;
  const int forward = white ? 1 : -1;
  // Ranks counted from 0 (rank 1 = 0).
  const int double_rank = white ? 1 : 6, promotion_rank = white ? 6 : 1, ep_rank = white ? 4 : 3;
  for (int file = 0; file < 8; ++file) {
    for (int rank = 1; rank <= 6; ++rank) {
      const uint8_t from = table_square(file, rank);
      const int t = rank + forward;
      if (rank == promotion_rank) {
        for (uint8_t p : kPromotions) w.push(side, kPawn, p, from, table_square(file, t), 1);
        for (int cf : {file - 1, file + 1}) {
          if (cf < 0 || cf > 7) continue;
          // The four promotions repeat as a group, unlike the plain captures below, where equal
          // entries stand together.
          for (int round = 0; round < 4; ++round) {
            for (uint8_t p : kPromotions) w.push(side, kPawn, p, from, table_square(cf, t), 1);
          }
        }
        continue;
      }
      // The double step precedes the single one: for a white pawn on e2 (33), e4 (35) comes before
      // e3 (34).
      if (rank == double_rank) w.push(side, kPawn, kNoPromotion, from, table_square(file, t + forward), 1);
      w.push(side, kPawn, kNoPromotion, from, table_square(file, t), 1);
      // Captures have five entries each, and six from the rank where en passant is possible, such
      // as e5 for white.
      const int times = rank == ep_rank ? 6 : 5;
      for (int cf : {file - 1, file + 1}) {
        if (cf < 0 || cf > 7) continue;
        w.push(side, kPawn, kNoPromotion, from, table_square(cf, t), times);
      }
    }
  }
}

}  // namespace

Status build_move_table(MoveTable& table) {
  Writer w{table};
  w.push(2, 0, kNoPromotion, 0, 0, 1);
  for (uint8_t side = 0; side < 2; ++side) {
    piece_moves(w, side, kKing, kKingSteps, 0, 8, false);
    piece_moves(w, side, kQueen, kQueenSteps, 0, 8, true);
    piece_moves(w, side, kKnight, kKnightSteps, 0, 8, false);
    piece_moves(w, side, kBishop, kQueenSteps, 0, 4, true);
    piece_moves(w, side, kRook, kQueenSteps, 4, 8, true);
  }
  pawn_moves(w, 0);
  pawn_moves(w, 1);
  // The total checks the generator: 1 invalid entry, 22,008 piece entries and 668 pawn entries per
  // side make 45,353. Only the count is tested, so a changed order would pass unnoticed.
  if (w.count != kMoveTableSize) {
    return Status::internal_error("2CB move table has " + std::to_string(w.count) + " entries, expected " +
                                  std::to_string(kMoveTableSize));
  }
  return Status::ok();
}

Result<const MoveTable*> move_table() {
  static std::once_flag once;
  static std::unique_ptr<MoveTable> table;
  static Status built;
  // The status is kept with the table, so a failed build is not retried and later callers get the
  // same error.
  std::call_once(once, [] {
    table = std::make_unique<MoveTable>();
    built = build_move_table(*table);
  });
  if (!built) return built;
  return static_cast<const MoveTable*>(table.get());
}

}  // namespace tavrik::chessbase
