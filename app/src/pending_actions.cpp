/*
 * Adapts the parsed command line to the drivers; run_export_cli needs cli.command to hold an
 * Export, because std::get throws for another alternative.
 */
#include "pending_actions.h"

#include <variant>

#include "export/export_command.h"
#include "line_output.h"

namespace tavrik {

int run_export_cli(const Cli& cli) {
  const auto& e = std::get<command::Export>(*cli.command);
  return run_export(ExportOptions{e.input, e.output, e.max_games_per_file, e.progress, e.duckdb_memory_limit});
}

int run_make_book_cli(const Cli&) {
  print_stderr_line("make-book is not available in this build");
  return 1;
}

}  // namespace tavrik
