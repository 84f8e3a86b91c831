// The drivers of the import, export and make-book actions: each maps the parsed command
// line onto its action's options and returns the process status.
#pragma once

#include "cli/cli.h"

namespace tavrik {

int run_import_cli(const Cli& cli);
int run_export_cli(const Cli& cli);
int run_make_book_cli(const Cli& cli);

}  // namespace tavrik
