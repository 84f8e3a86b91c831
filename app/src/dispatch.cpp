/*
 * Turns the parsed command line into one driver call, chosen by the type of the command it holds,
 * and passes the driver's Status to exit_on_failure.
 */
#include "dispatch.h"

#include <type_traits>
#include <variant>

#include "action_drivers.h"
#include "count/count_command.h"
#include "machine_queries.h"
#include "process_exit.h"

namespace tavrik {

namespace {

Status run_action(const Cli& cli) {
  if (!cli.command) return run_import_cli(cli);
  return std::visit(
      [&](const auto& c) -> Status {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, command::Count>) {
          return run_count(c.file);
        } else if constexpr (std::is_same_v<T, command::Estimate>) {
          return run_estimate(c.file);
        } else if constexpr (std::is_same_v<T, command::CpuFeatures>) {
          return run_cpu_features();
        } else if constexpr (std::is_same_v<T, command::GpuFeatures>) {
          return run_gpu_features();
        } else if constexpr (std::is_same_v<T, command::CpuTopology>) {
          return run_cpu_topology();
        } else if constexpr (std::is_same_v<T, command::Export>) {
          // Export and MakeBook are handed the whole command line, not just their own command.
          return run_export_cli(cli);
        } else {
          // The last branch takes whatever type is left, so this check stops the build when a new
          // command type has no branch.
          static_assert(std::is_same_v<T, command::MakeBook>);
          return run_make_book_cli(cli);
        }
      },
      *cli.command);
}

}  // namespace

void dispatch(const Cli& cli) { exit_on_failure(run_action(cli)); }

}  // namespace tavrik
