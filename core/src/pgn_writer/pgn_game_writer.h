// Turning exported games into PGN text: a pure function of each record, safe to run on
// any number of threads at once.
#pragma once

#include <span>
#include <vector>

#include "pgn_writer/export_game.h"
#include "pgn_writer/pgn_write_scratch.h"

namespace tavrik {

// The PGN text of one game (tag section, empty line, movetext with the result, empty
// line), or its skip reason when a stored move cannot be played. `scratch` is the calling
// thread's, reused from game to game.
FormattedGame format_pgn_game(const ExportGame& game, PgnWriteScratch& scratch);
// The same with buffers of its own.
FormattedGame format_pgn_game(const ExportGame& game);

// One FormattedGame per game, in order (one scratch for the slice).
std::vector<FormattedGame> format_pgn_slice(std::span<const ExportGame> games);

}  // namespace tavrik
