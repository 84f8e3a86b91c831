// The import of a SCID database (.si4 with .sn4 and .sg4, or .si5 with .sn5 and .sg5)
// into the native database.
#pragma once

#include <string>

#include "base/status.h"
#include "native/import_config.h"

namespace tavrik {

// Runs the whole import through the import loop and returns when it is done. Input errors
// (status 1): a missing companion file, an unreadable or damaged index or name base, an
// unmappable game file, --exit-on-error after a failed game (no message); a database that
// cannot be set up is returned as its failure; the writer's failures end the process (101).
Status run_scid_import(const std::string& input, bool is_scid4, ImportConfig config);

// The companion of an index path: its last three characters ("si4" / "si5") replaced by
// `extension` (so even an index named only ".si4" has companions ".sn4" and ".sg4").
std::string scid_companion_path(const std::string& index_path, const char* extension);

}  // namespace tavrik
