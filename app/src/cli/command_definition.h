// The definition of the tavrik command line: import options and the seven subcommands.
#pragma once

#include "cli/command_def.h"

namespace tavrik {

inline constexpr const char* kProgramName = "tavrik";
inline constexpr const char* kProgramVersion = TAVRIK_VERSION;

// Completes an empty definition named "tavrik": subcommands, import options, about, version.
CommandDef build_cli_command(CommandDef command);

// Appends count, estimate, cpu-features, gpu-features, cpu-topology, export and make-book.
void define_subcommands(CommandDef& command);

}  // namespace tavrik
