// Matching process arguments against a command definition.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cli/arg_matches.h"
#include "cli/command_def.h"

namespace tavrik {

// Help or version text, to be printed on standard output (status 0).
struct HelpRequest {
  std::string text;
};

// A command-line error, fully rendered ("error: ...", usage, hint), for standard error (status 2).
struct ParseError {
  std::string text;
};

using ParseOutcome = std::variant<ArgMatches, HelpRequest, ParseError>;

// `args` are the process arguments without the program path; `bin_name` names the program
// in usage lines. Defaults are filled in for absent arguments that have one.
ParseOutcome parse_args(const CommandDef& command, const std::vector<std::string>& args,
                        const std::string& bin_name);

}  // namespace tavrik
