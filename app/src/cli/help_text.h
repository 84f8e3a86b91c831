// Help, usage and error texts rendered from a command definition.
#pragma once

#include <string>

#include "cli/command_def.h"

namespace tavrik {

// "tavrik [OPTIONS] [INPUT] [COMMAND]", "tavrik count <FILE>"; `path` is the program name,
// followed by the subcommand name for a subcommand.
std::string render_usage(const CommandDef& command, const std::string& path);

// The help page: about, usage, commands, arguments, options (in definition order) with
// defaults and allowed values.
std::string render_help(const CommandDef& command, const std::string& path, bool top_level);

// "error: {message}", a blank line, the usage line, a blank line and the --help hint.
std::string render_error(const std::string& message, const std::string& usage);

}  // namespace tavrik
