/*
 * Runs the process arguments through the definition, the parser and the conversion to Cli, and
 * returns the first result that ends this chain: a help text, an error or the finished record.
 */
#include "cli/command_line.h"

#include <string>
#include <vector>

#include "cli/cli_matches.h"
#include "cli/command_definition.h"

namespace tavrik {

namespace {

// A null or empty path falls back to kProgramName; "/usr/bin/tavrik" gives "tavrik".
std::string file_name(const char* path) {
  if (path == nullptr || *path == '\0') return kProgramName;
  std::string s(path);
  const size_t slash = s.find_last_of('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandDef top;
  top.name = kProgramName;
  const CommandDef command = build_cli_command(std::move(top));
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  ParseOutcome outcome = parse_args(command, args, file_name(argc > 0 ? argv[0] : nullptr));
  if (auto* help = std::get_if<HelpRequest>(&outcome)) return std::move(*help);
  if (auto* error = std::get_if<ParseError>(&outcome)) return std::move(*error);
  auto cli = parse_cli_matches(std::get<ArgMatches>(outcome));
  // Wrapped as a ParseError so that the caller prints it and exits as for the parser's own errors.
  if (auto* e = std::get_if<CliError>(&cli)) return ParseError{format_cli_error(*e)};
  if (auto* broken = std::get_if<Status>(&cli)) return std::move(*broken);
  return std::move(std::get<Cli>(cli));
}

}  // namespace tavrik
