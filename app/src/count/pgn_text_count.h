// Counting the games of PGN text by streaming it line by line, in constant memory however
// long a line is.
#pragma once

#include <cstdint>
#include <optional>

namespace tavrik {

struct PgnTextCount {
  uint64_t games = 0;
  uint64_t bytes_read = 0;  // the lengths of the lines taken, line breaks included
  int read_error = 0;       // errno of a failed read; 0 when the reading ended normally
};

// Reads `fd` through an 8 KiB buffer; lines end at LF, CR LF or a lone CR, as the PGN
// reader splits them. It stops at the end of the file, at a read error, or, with a byte
// budget, after the first line that brings bytes_read to the budget or past it; a line
// still open at twice the budget is taken as it stands, so a sample never runs on through
// one endless line.
PgnTextCount count_pgn_text(int fd, std::optional<uint64_t> byte_budget);

}  // namespace tavrik
