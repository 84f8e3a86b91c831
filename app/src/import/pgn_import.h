// The PGN branch of the import: reads games from standard input, a .pgn file or a ZIP
// member, builds each into a GameRow with its annotations, and streams batches to the
// writer thread.
#pragma once

#include <optional>
#include <string>

#include "base/status.h"
#include "native/import_config.h"

namespace tavrik {

// Runs the whole import. An input that fails part way is an input error returned once the
// games before it are stored and the results printed; other failures end the process
// inside (1 for --exit-on-error, 101 internal).
Status run_pgn_import(const std::optional<std::string>& input, ImportConfig config);

}  // namespace tavrik
