/*
 * Takes the chosen command's options from the parsed command line and runs that action.
 */
#include "action_drivers.h"

#include <variant>

#include "book/make_book_command.h"
#include "export/export_command.h"
#include "process_exit.h"

namespace tavrik {

int run_export_cli(const Cli& cli) {
  // Dereferencing needs a parsed command, and std::get throws unless it holds Export.
  const auto& e = std::get<command::Export>(*cli.command);
  exit_on_failure(run_export(ExportOptions{e.input, e.output, e.max_games_per_file, e.progress, e.duckdb_memory_limit}));
  return 0;
}

int run_make_book_cli(const Cli& cli) { return run_make_book(std::get<command::MakeBook>(*cli.command)); }

}  // namespace tavrik
