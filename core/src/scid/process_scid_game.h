// Decoding one SCID game record (.sg4 / .sg5) into an import record: a GameRow with its
// annotation rows, or a game left out.
#pragma once

#include <span>

#include "game/record_source.h"
#include "scid/scid_decode_scratch.h"
#include "scid/scid_index_entry.h"
#include "scid/scid_name_base.h"

namespace tavrik {

// Decodes the record `entry` points to in `game_file` into the cleared `record`: a game
// (RecordKind::game, its moves counted), or a game left out without an issue: a record outside the
// file or a start position that cannot be read (no id used), or damage in the moves (its id
// used up and the moves played before the damage counted). The game's rows are appended to
// the rows record.annotations already holds.
void process_scid_game(const ScidIndexEntry& entry, const ScidNameBase& names, std::span<const uint8_t> game_file,
                       bool is_scid4, ScidDecodeScratch& scratch, SourceRecord& record);

}  // namespace tavrik
