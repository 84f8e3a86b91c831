/*
 * Converts the parser's text values into typed records, using the same option tables that define
 * the command line. A subcommand's record is read first, then the top-level one, which takes the
 * finished subcommand in. Results travel as a variant, so a user's error stays apart from an
 * internal failure up to the caller.
 */
#include "cli/cli_matches.h"

#include <optional>
#include <utility>

#include "cli/command_definition.h"
#include "cli/help_text.h"
#include "cli/option_table.h"

namespace tavrik {

namespace {

// The record of a table, or the first broken invariant or missing argument reading it.
template <typename Record>
std::variant<Record, CliError, Status> read_record(const ArgMatches& m) {
  MatchReader r(m);
  Record record;
  read_options(options_of<Record>(), r, record);
  // A broken invariant outranks a missing argument, so an internal failure is not reported as the
  // user's mistake.
  if (r.broken()) return *r.broken();
  if (r.missing_argument()) return CliError{*r.missing_argument()};
  return record;
}

// Tries the indices in turn; index i picks both the name in kSubcommands and the record type in
// CliCommand, so "export" at index 5 reads a command::Export. Once out is set, by success or
// failure, the remaining steps return at once.
template <size_t... I>
std::variant<CliCommand, CliError, Status> read_command(const std::string& name,
                                                        const ArgMatches& m,
                                                        std::index_sequence<I...>) {
  std::optional<std::variant<CliCommand, CliError, Status>> out;
  auto try_one = [&](auto index) {
    constexpr size_t i = decltype(index)::value;
    using Record = std::variant_alternative_t<i, CliCommand>;
    if (out || kSubcommands[i].name != name) return;
    auto read = read_record<Record>(m);
    if (auto* e = std::get_if<CliError>(&read)) {
      out = std::move(*e);
    } else if (auto* broken = std::get_if<Status>(&read)) {
      out = std::move(*broken);
    } else {
      out = CliCommand(std::in_place_index<i>, std::move(std::get<Record>(read)));
    }
  };
  (try_one(std::integral_constant<size_t, I>{}), ...);
  if (!out) return CliError{"the subcommand '" + name + "' wasn't recognized"};
  return std::move(*out);
}

}  // namespace

// A subcommand's failure returns before the top-level options are read, so it is the one reported
// when both would fail.
std::variant<Cli, CliError, Status> parse_cli_matches(const ArgMatches& m) {
  std::optional<CliCommand> command;
  if (m.subcommand_name && m.subcommand) {
    auto read = read_command(*m.subcommand_name, *m.subcommand,
                             std::make_index_sequence<std::variant_size_v<CliCommand>>{});
    if (auto* e = std::get_if<CliError>(&read)) return std::move(*e);
    if (auto* broken = std::get_if<Status>(&read)) return std::move(*broken);
    command = std::move(std::get<CliCommand>(read));
  }
  auto cli = read_record<Cli>(m);
  if (auto* c = std::get_if<Cli>(&cli)) c->command = std::move(command);
  return cli;
}

// The error carries just its message, so the definition is built anew for the usage text, which is
// the top-level one even when a subcommand failed.
std::string format_cli_error(const CliError& error) {
  CommandDef fresh;
  fresh.name = kProgramName;
  const CommandDef command = build_cli_command(std::move(fresh));
  return render_error(error.message, render_usage(command, command.name));
}

}  // namespace tavrik
