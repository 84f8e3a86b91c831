/*
 * Answers every SCID import request with a failure message, using none of its arguments.
 */
#include "import/scid_entry.h"

#include "process_exit.h"

namespace tavrik {

void run_scid_entry(const std::string&, bool, ImportConfig) {
  fail(1, "SCID import is not available in this build");
}

}  // namespace tavrik
