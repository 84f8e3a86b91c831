// Runs the one action a parsed command line asks for.
#pragma once

#include "cli/cli.h"

namespace tavrik {

// The import when there is no subcommand, else the subcommand. Returns the process status
// of an action that finished (0 on success); handled failures end the process inside.
int dispatch(const Cli& cli);

}  // namespace tavrik
