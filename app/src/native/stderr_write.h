// Writing whole lines to standard error. A line that cannot be written is an internal
// failure ("failed printing to stderr: ..."), except where a caller chooses to ignore it.
#pragma once

#include <string_view>

namespace tavrik {

// Writes `text` in one piece; on failure ends the process with status 101.
void write_stderr_or_fail(std::string_view text);

// Writes `text` in one piece; false when the write failed.
bool write_stderr(std::string_view text);

}  // namespace tavrik
