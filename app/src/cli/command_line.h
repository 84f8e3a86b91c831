// Parsing the process arguments into a Cli, or into the text to print instead.
#pragma once

#include <variant>

#include "base/status.h"
#include "cli/arg_parser.h"
#include "cli/cli.h"

namespace tavrik {

// HelpRequest: print on standard output, status 0. ParseError: print on standard error, status 2.
// Status: an internal failure, never ok.
using CommandLine = std::variant<Cli, HelpRequest, ParseError, Status>;

CommandLine parse_command_line(int argc, const char* const* argv);

}  // namespace tavrik
