// The drivers of the import, export and make-book actions: each maps the parsed command
// line onto its action's options and returns the status the run ends with.
#pragma once

#include "base/status.h"
#include "book/make_book_command.h"
#include "cli/cli.h"

namespace tavrik {

// make-book's options as the command line gives them.
MakeBookOptions make_book_options(const command::MakeBook& b);

Status run_import_cli(const Cli& cli);
Status run_export_cli(const Cli& cli);
Status run_make_book_cli(const Cli& cli);

}  // namespace tavrik
