// What a GameBuilder hands over when a game is finished: the move list, its annotation
// rows and the summary values a GameRow takes from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/move_code.h"
#include "game/records.h"

namespace tavrik {

struct BuiltGame {
  // From first_annotation on: this game's rows, increasing move_id, at most one row per id.
  // Rows before it were handed to the builder by its caller and are left as they were.
  AnnotationRows annotations;
  size_t first_annotation = 0;
  std::vector<MoveCode> moves;
  uint64_t total_moves = 0;                    // moves at every depth, null moves excluded
  uint64_t main_line_plies = 0;                // main-line moves, null moves excluded
  MoveStatus last_status = MoveStatus::kNone;  // of the last main-line move
  bool has_promo_w = false, has_promo_b = false;
  // Least piece counts over the main line, start position included.
  uint8_t min_wp = 0, min_wn = 0, min_wb = 0, min_wr = 0, min_wq = 0;
  uint8_t min_bp = 0, min_bn = 0, min_bb = 0, min_br = 0, min_bq = 0;
};

// Copies what every reader takes from a built game into its row: the main-line ply count
// (capped at 32767), the material minima and the promotion flags.
inline void copy_built_summary(const BuiltGame& built, GameRow& row) {
  row.move_count = static_cast<int16_t>(built.main_line_plies < 32767 ? built.main_line_plies : 32767);
  row.min_wp = built.min_wp;
  row.min_wn = built.min_wn;
  row.min_wb = built.min_wb;
  row.min_wr = built.min_wr;
  row.min_wq = built.min_wq;
  row.min_bp = built.min_bp;
  row.min_bn = built.min_bn;
  row.min_bb = built.min_bb;
  row.min_br = built.min_br;
  row.min_bq = built.min_bq;
  row.has_promo_w = built.has_promo_w;
  row.has_promo_b = built.has_promo_b;
}

}  // namespace tavrik
