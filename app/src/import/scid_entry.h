// The SCID branch of the import entry.
#pragma once

#include <string>

#include "native/import_config.h"

namespace tavrik {

void run_scid_entry(const std::string& input, bool is_scid4, ImportConfig config);

}  // namespace tavrik
