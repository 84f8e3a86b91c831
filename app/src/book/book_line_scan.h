// Line classification for the chunk reader, which classifies every input line on one
// thread and so bounds the whole parallel pass. It gives exactly what classify_pgn_line
// gives (kind and state), but jumps through movetext with memchr: it needs only whether a
// brace comment is open at the end of the line and the line's last token outside comments.
#pragma once

#include <string_view>

#include "pgn/pgn_line.h"

namespace tavrik {

LineKind classify_pgn_line_quick(PgnLineState& state, std::string_view line);

}  // namespace tavrik
