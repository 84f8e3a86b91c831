// Counting the games of PGN text by streaming it line by line, in constant memory however
// long a line is; a large file is split over several threads.
#pragma once

#include <cstddef>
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

struct PgnCountSplit {
  size_t threads = 1;                     // at most this many parts read at once
  uint64_t min_part_bytes = 8ull << 20;   // no part smaller than this
  size_t buffer_bytes = size_t{1} << 20;  // each part's read buffer
};

// The games of the whole file `fd` (from offset 0, `size` bytes as its status gives them,
// read on to its end), with the answer count_pgn_text gives: the file is cut into parts
// at tag-pair lines, after which the splitter's state is the same whatever came before,
// and the parts are counted at once. bytes_read is not kept.
PgnTextCount count_pgn_file(int fd, uint64_t size, const PgnCountSplit& split);

// The split for this machine.
PgnCountSplit default_count_split();

}  // namespace tavrik
