// The PGN branch of the import: reads games from standard input, a .pgn file or a ZIP
// member, builds each into a GameRow with its annotations, and streams batches to the
// writer thread.
#pragma once

#include <optional>
#include <string>

#include "base/status.h"
#include "native/import_config.h"

namespace tavrik {

// Runs the whole import through the import loop. An input that cannot be opened, or that
// fails part way (returned once the games before it are stored and the results printed),
// is an input error; --exit-on-error after a dropped game gives an input error without a
// message; internal failures of the writer end the process inside (101).
Status run_pgn_import(const std::optional<std::string>& input, ImportConfig config);

}  // namespace tavrik
