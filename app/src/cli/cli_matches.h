// Turning parser matches into the Cli record, and rendering a failure of that step.
#pragma once

#include <string>
#include <variant>

#include "base/status.h"
#include "cli/arg_matches.h"
#include "cli/cli.h"

namespace tavrik {

struct CliError {
  std::string message;  // without "error: "
};

// A missing argument is a CliError; a checked value that will not read as its field's type
// is an internal failure.
std::variant<Cli, CliError, Status> parse_cli_matches(const ArgMatches& matches);

// The error rendered against a fresh definition: "error: ...", usage, the --help hint.
std::string format_cli_error(const CliError& error);

}  // namespace tavrik
