// Drivers of the actions this build does not carry yet: the import, export and make-book.
// Each returns the process status.
#pragma once

#include "cli/cli.h"

namespace tavrik {

int run_import_cli(const Cli& cli);
int run_export_cli(const Cli& cli);
int run_make_book_cli(const Cli& cli);

}  // namespace tavrik
