// Moved to output/line_output.h; kept while branches that include it land.
#pragma once

#include "output/line_output.h"

namespace tavrik {

inline void write_stderr_or_fail(std::string_view text) { print_stderr_text(text); }
inline bool write_stderr(std::string_view text) { return try_print_stderr_text(text); }

}  // namespace tavrik
