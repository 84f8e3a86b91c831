// Ending the process at once. Other threads (the DuckDB writer, book workers) may still run,
// so static destructors must not: flush the standard streams, then _exit.
#pragma once

#include <string_view>

namespace tavrik {

[[noreturn]] void exit_process(int status);

// Prints `message` and a line feed on standard error, then exit_process(status).
[[noreturn]] void fail(int status, std::string_view message);

}  // namespace tavrik
