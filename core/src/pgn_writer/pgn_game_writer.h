// Turning exported games into PGN text: a pure function of each record, safe to run on
// any number of threads at once.
#pragma once

#include <span>
#include <vector>

#include "pgn_writer/export_game.h"

namespace tavrik {

// The PGN text of one game (tag section, empty line, movetext with the result, empty
// line), or its skip reason when a stored move cannot be played.
FormattedGame format_pgn_game(const ExportGame& game);

// One FormattedGame per game, in order.
std::vector<FormattedGame> format_pgn_slice(std::span<const ExportGame> games);

}  // namespace tavrik
