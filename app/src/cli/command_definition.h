// The definition of the tavrik command line: import options and the seven subcommands.
#pragma once

#include <array>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/cli.h"
#include "cli/command_def.h"
#include "cli/option_table.h"

namespace tavrik {

inline constexpr const char* kProgramName = "tavrik";

template <>
struct OptionWords<EcoMode> {
  static constexpr const auto& words = kEcoModeWords;
};

// The options of each record, in definition order (also the order of help), built once.
template <typename Record>
const std::vector<Option<Record>>& options_of();
template <>
const std::vector<Option<Cli>>& options_of<Cli>();
template <>
const std::vector<Option<command::Count>>& options_of<command::Count>();
template <>
const std::vector<Option<command::Estimate>>& options_of<command::Estimate>();
template <>
const std::vector<Option<command::CpuFeatures>>& options_of<command::CpuFeatures>();
template <>
const std::vector<Option<command::GpuFeatures>>& options_of<command::GpuFeatures>();
template <>
const std::vector<Option<command::CpuTopology>>& options_of<command::CpuTopology>();
template <>
const std::vector<Option<command::Export>>& options_of<command::Export>();
template <>
const std::vector<Option<command::MakeBook>>& options_of<command::MakeBook>();

struct SubcommandName {
  std::string_view name;
  std::string_view about;
};

// Names and about texts of the subcommands, in CliCommand order.
inline constexpr std::array<SubcommandName, std::variant_size_v<CliCommand>> kSubcommands = {{
    {"count", "Count exact number of games in a file"},
    {"estimate", "Estimate number of games based on file size"},
    {"cpu-features", "Print supported CPU SIMD features as JSON (engine variant selection)"},
    {"gpu-features", "Print GPU adapter info as JSON (hardware-acceleration decision)"},
    {"cpu-topology", "Print logical and physical CPU counts as JSON (DuckDB thread cap)"},
    {"export", "Export a native DuckDB database to PGN (native-source-only)"},
    {"make-book", "Generate a Polyglot opening book (.bin) from a PGN or .pgn.zst file"},
}};

// Completes an empty definition named "tavrik": subcommands, import options, about, version.
CommandDef build_cli_command(CommandDef command);

// Appends count, estimate, cpu-features, gpu-features, cpu-topology, export and make-book.
void define_subcommands(CommandDef& command);

}  // namespace tavrik
