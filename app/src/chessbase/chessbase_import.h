// The import of one ChessBase database of either generation, loose (.cbh, .2cbh) or packed
// (.cbv, .2cbv), into the native database: everything around the game-and-text loop.
#pragma once

#include <optional>
#include <string>

#include "base/status.h"
#include "native/import_config.h"

namespace tavrik {

// Returns the status the run ends with (see run_import): an unsupported .2cbh revision
// (status 2, the "fatal" line and the human line), an output side that cannot be set up, a
// required part that cannot be mapped or a broken archive (1), --exit-on-error (1), an
// interrupt (130, 143), internal failures (101). The temporary folder of an archive is
// removed before it returns.
Status import_chessbase_archive(const std::string& input, ImportConfig config);

// The temporary folder an archive input is unpacked into ("tavrik-{pid}" under the
// system's temporary directory); none for a loose database.
std::optional<std::string> chessbase_temp_folder(const std::string& input);

}  // namespace tavrik
