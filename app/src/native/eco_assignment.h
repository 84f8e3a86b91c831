// ECO codes by --eco-mode, applied by the writer thread to every batch before it is stored.
//
//   keep     nothing changes
//   fill     games without a starting FEN and without a code get the code found (book needed)
//   replace  games without a starting FEN get the code found, or none; a code that changes
//            or goes is kept as an "OriginalECO" header unless the game already has one
//            (book needed)
//   skip     every game's code is cleared
//
// The code found is the book entry of the deepest main-line position reached from the
// standard start, walking until the 15th looked-up position in a row that the book lacks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "eco/eco_index.h"
#include "eco/eco_mode.h"
#include "game/records.h"

namespace tavrik {

// Cannot fail.
void assign_eco(EcoMode mode, const std::optional<EcoIndex>& book, std::vector<GameRow>& rows);

// The book's code for a move list, by the walk above; nullopt when no position is known.
std::optional<std::string> find_eco_code(const EcoIndex& book,
                                         const std::vector<MoveCode>& move_tree);

}  // namespace tavrik
