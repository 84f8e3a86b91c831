// Replaying the move bytes of a SCID game record through a GameBuilder.
//
// A move byte names the moving piece by its slot (high nibble) in the side to move's
// PieceList and the move by a code (low nibble) whose meaning depends on the piece; bytes
// 11 to 15 are markers (NAG, comment, variation start and end, end of game).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "game/game_builder.h"
#include "scid/scid_decode_scratch.h"

namespace tavrik {

// Everything after the move bytes' end marker: the comment texts in marker order.
// Fills scratch.comments with views into `record`.
void find_scid_comments(std::span<const uint8_t> moves, ScidDecodeScratch& scratch);

// Walks `moves` until the end marker or their end. `moves_played` grows by one for every
// move the builder accepts (null moves excepted). false when the game is damaged: an empty
// slot, a code or target the encoding does not allow, a missing NAG or queen byte, a null
// move while in check, or a move the builder refuses.
bool walk_scid_moves(std::span<const uint8_t> moves, PieceLists lists, GameBuilder& builder,
                     ScidDecodeScratch& scratch, uint64_t& moves_played);

}  // namespace tavrik
