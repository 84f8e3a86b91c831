// The movetext of an exported game: the stored move codes replayed on a board and written
// as SAN with move numbers, NAGs, comments and variations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "chess/board.h"
#include "game/move_code.h"
#include "pgn_writer/export_game.h"
#include "pgn_writer/pgn_write_scratch.h"

namespace tavrik {

// Writes the line that starts at moves[index] from `start`, with every variation nested in
// it, and the annotation of the line's closing node. `index` and `next_move_id` advance as
// codes and ids are used (ids follow the import's numbering). An input error holding the
// skip reason when a code names no legal move. Variations are walked with an explicit stack,
// so nesting depth costs memory, not call depth: `lines` holds that stack (its contents on
// entry do not matter; it is kept to be reused).
Status write_movetext(const chess::Board& start, const std::vector<MoveCode>& moves, size_t& index,
                      int32_t& next_move_id, const ExportAnnotations& annotations, std::string& out,
                      std::vector<MovetextLine>& lines);

// Appends the NAGs and the comment of the node `move_id` (its starting comment is not
// written).
void write_end_annotation(int32_t move_id, const ExportAnnotations& annotations, std::string& out);

}  // namespace tavrik
