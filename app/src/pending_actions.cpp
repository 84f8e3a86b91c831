#include "pending_actions.h"

#include "line_output.h"

namespace tavrik {

int run_import_cli(const Cli&) {
  print_stderr_line("The import is not available in this build");
  return 1;
}

int run_export_cli(const Cli&) {
  print_stderr_line("export is not available in this build");
  return 1;
}

int run_make_book_cli(const Cli&) {
  print_stderr_line("make-book is not available in this build");
  return 1;
}

}  // namespace tavrik
