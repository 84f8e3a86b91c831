/*
 * Copies the fields of a parsed command into the options of the export or make-book run and passes
 * that run's status back unchanged.
 */
#include "action_drivers.h"

#include <variant>

#include "export/export_command.h"

namespace tavrik {

Status run_export_cli(const Cli& cli) {
  // The command must be present and hold the Export alternative, since std::get throws
  // std::bad_variant_access on any other; dispatch on the command comes first.
  const auto& e = std::get<command::Export>(*cli.command);
  return run_export(
      ExportOptions{e.input, e.output, e.max_games_per_file, e.progress, e.duckdb_memory_limit});
}

MakeBookOptions make_book_options(const command::MakeBook& b) {
  MakeBookOptions o;
  o.input = b.input;
  o.output = b.output;
  o.min_elo = b.min_elo;
  o.min_base_seconds = b.min_base_seconds;
  o.max_ply = b.max_ply;
  o.min_count = b.min_count;
  o.min_share = b.min_share;
  o.limit = b.limit;
  o.stats = b.stats;
  o.converge = b.converge;
  o.threads = b.threads;
  o.evals = b.evals;
  o.min_gap = b.min_gap;
  o.max_after_cp = b.max_after_cp;
  o.debug_log = b.debug_log;
  o.debug_log_limit = b.debug_log_limit;
  return o;
}

Status run_make_book_cli(const Cli& cli) {
  return run_make_book(make_book_options(std::get<command::MakeBook>(*cli.command)));
}

}  // namespace tavrik
