/*
 * Routes a parsed command line to its action: the import without a subcommand, otherwise the
 * branch std::visit selects by the type held in the variant. Import, count and estimate pass their
 * result through exit_on_failure, while export and make-book return their own process status.
 */
#include "dispatch.h"

#include <type_traits>
#include <variant>

#include "count/count_command.h"
#include "machine_queries.h"
#include "action_drivers.h"
#include "process_exit.h"

namespace tavrik {

int dispatch(const Cli& cli) {
  if (!cli.command) {
    exit_on_failure(run_import_cli(cli));
    return 0;
  }
  return std::visit(
      [&](const auto& c) -> int {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, command::Count>) {
          exit_on_failure(run_count(c.file));
        } else if constexpr (std::is_same_v<T, command::Estimate>) {
          exit_on_failure(run_estimate(c.file));
        } else if constexpr (std::is_same_v<T, command::CpuFeatures>) {
          run_cpu_features();
        } else if constexpr (std::is_same_v<T, command::GpuFeatures>) {
          run_gpu_features();
        } else if constexpr (std::is_same_v<T, command::CpuTopology>) {
          run_cpu_topology();
        } else if constexpr (std::is_same_v<T, command::Export>) {
          return run_export_cli(cli);
        } else {
          // A command type added to the variant without a branch here fails to compile instead of
          // running as MakeBook.
          static_assert(std::is_same_v<T, command::MakeBook>);
          return run_make_book_cli(cli);
        }
        return 0;
      },
      *cli.command);
}

}  // namespace tavrik
