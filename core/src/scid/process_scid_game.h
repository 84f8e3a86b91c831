// Decoding one SCID game record (.sg4 / .sg5) into a GameRow with its annotation rows.
#pragma once

#include <span>

#include "scid/scid_import_state.h"
#include "scid/scid_index_entry.h"
#include "scid/scid_name_base.h"

namespace tavrik {

// Decodes the record `entry` points to in `game_file` and appends its rows to the state's
// batch (games + 1), or counts an error: a record outside the file, a start position that
// cannot be read, or damage in the moves. A game that fails in its moves has used up its
// id. A game that would need an id above 2147483647 is not decoded: `ids_exhausted` is set.
void process_scid_game(ScidImportState& state, const ScidIndexEntry& entry, const ScidNameBase& names,
                       std::span<const uint8_t> game_file);

}  // namespace tavrik
