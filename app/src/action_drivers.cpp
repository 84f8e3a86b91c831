#include "action_drivers.h"

#include <variant>

#include "book/make_book_command.h"
#include "export/export_command.h"

namespace tavrik {

int run_export_cli(const Cli& cli) {
  const auto& e = std::get<command::Export>(*cli.command);
  return run_export(ExportOptions{e.input, e.output, e.max_games_per_file, e.progress, e.duckdb_memory_limit});
}

int run_make_book_cli(const Cli& cli) {
  const auto& m = std::get<command::MakeBook>(*cli.command);
  MakeBookOptions o;
  o.input = m.input;
  o.output = m.output;
  o.min_elo = m.min_elo;
  o.min_base_seconds = m.min_base_seconds;
  o.max_ply = m.max_ply;
  o.min_count = m.min_count;
  o.min_share = m.min_share;
  o.limit = m.limit;
  o.stats = m.stats;
  o.converge = m.converge;
  o.threads = m.threads;
  o.evals = m.evals;
  o.min_gap = m.min_gap;
  o.max_after_cp = m.max_after_cp;
  o.debug_log = m.debug_log;
  o.debug_log_limit = m.debug_log_limit;
  return run_make_book(o);
}

}  // namespace tavrik
