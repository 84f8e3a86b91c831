// The make-book command: builds a Polyglot opening book from a PGN or .pgn.zst file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/cli.h"

namespace tavrik {

// The make-book options are the command line's own record, defaults included.
using MakeBookOptions = command::MakeBook;

// Runs the command; every line it prints goes to standard error. Returns the exit status
// (internal failures end the process at once with status 101).
int run_make_book(const MakeBookOptions& options);

// `threads`, or every configured logical CPU when it is 0; at least 1.
size_t book_worker_count(uint64_t threads);

}  // namespace tavrik
