// The drivers of the import, export and make-book actions: each maps the parsed command
// line onto its action's options and returns the status the run ends with.
#pragma once

#include "base/status.h"
#include "cli/cli.h"

namespace tavrik {

Status run_import_cli(const Cli& cli);
Status run_export_cli(const Cli& cli);
Status run_make_book_cli(const Cli& cli);

}  // namespace tavrik
