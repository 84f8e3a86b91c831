// The PGN branch of the import: reads games from standard input, a .pgn file or a ZIP
// member, builds each into a GameRow with its annotations, and streams batches to the
// writer thread.
#pragma once

#include <optional>
#include <string>

#include "native/import_config.h"

namespace tavrik {

// Runs the whole import; returns when it is done (the caller then ends with status 0).
// Failures end the process inside (1 for input errors and --exit-on-error, 101 internal).
void run_pgn_import(const std::optional<std::string>& input, ImportConfig config);

}  // namespace tavrik
