// The import of one ChessBase database of either generation, loose (.cbh, .2cbh) or packed
// (.cbv, .2cbv), into the native database: everything around the game-and-text loop.
#pragma once

#include <string>

#include "base/status.h"
#include "native/import_config.h"

namespace tavrik {

// Returns when the import is complete. Returned as failures, before anything of the run
// exists: an unsupported .2cbh revision (status 2, the "fatal" line and the human line)
// and an output side that cannot be set up. Every later failure ends the process itself:
// a required part that cannot be mapped or a broken archive (1), --exit-on-error (1),
// internal failures (101); the temporary folder of an archive is removed on every exit.
Status import_chessbase_archive(const std::string& input, ImportConfig config);

}  // namespace tavrik
