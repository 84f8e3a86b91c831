// The records in which every reader hands over a game: one row of `games` and the rows of
// `annotations` (held column-wise, see AnnotationRows). Plain values; the writer and the
// PGN formatter read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/annotation_rows.h"
#include "game/move_code.h"

namespace tavrik {

struct GameRow {
  int32_t game_id = 0;
  std::optional<std::string> event, site;
  std::optional<uint32_t> date;  // YYYYMMDD; month or day 0 means unknown
  std::optional<std::string> round, white, black;
  GameResult result = GameResult::kAbsent;
  std::optional<uint16_t> white_elo, black_elo;
  std::optional<std::string> eco;
  std::optional<std::string> annotator, time_control;
  std::optional<int16_t> move_count;
  std::optional<std::vector<std::string>> tags;
  std::vector<MoveCode> move_tree;
  std::optional<std::string> starting_fen;
  uint8_t min_wp = 0, min_wn = 0, min_wb = 0, min_wr = 0, min_wq = 0;
  uint8_t min_bp = 0, min_bn = 0, min_bb = 0, min_br = 0, min_bq = 0;
  bool has_promo_w = false, has_promo_b = false;
  std::optional<int64_t> created_at, updated_at;  // microseconds since 1970-01-01 UTC
  std::optional<std::vector<std::pair<std::string, std::string>>> headers;
};

}  // namespace tavrik
