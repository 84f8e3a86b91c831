// Runs the one action a parsed command line asks for.
#pragma once

#include "cli/cli.h"

namespace tavrik {

// The import when there is no subcommand, else the subcommand. Returns when the action
// succeeded; any other ending ends the process here, with the action's status and message.
void dispatch(const Cli& cli);

}  // namespace tavrik
