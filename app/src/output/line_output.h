// Everything the program prints on standard output and standard error goes through here.
// A text that cannot be written (a closed pipe, a full disk) is an internal failure:
// "failed printing to {stream}: {error}", status 101, handed back for the caller to end
// its run with. Every write is flushed at once, so buffering cannot hide the failure.
#pragma once

#include <string_view>

#include "base/status.h"

namespace tavrik {

// Writes `line` followed by a line feed.
Status print_stdout_line(std::string_view line);
Status print_stderr_line(std::string_view line);

// Writes `text` as it stands (multi-line texts such as help, lines that end in their own
// line feed).
Status print_stdout_text(std::string_view text);
Status print_stderr_text(std::string_view text);

// Writes `text` on standard error in one piece where a failed write must not end the run
// (progress for a host that may have stopped listening); false when it failed.
bool try_print_stderr_text(std::string_view text);

}  // namespace tavrik
