// The count and estimate subcommands: one JSON answer line on standard output.
#pragma once

#include <cstdint>
#include <string>

#include "base/status.h"

namespace tavrik {

inline constexpr uint64_t kEstimatePrefixBytes = 262144;  // 256 KiB

// Print {"games":N,"file_size":S}. An input that cannot be opened or read is an input
// error with its message; a line that cannot be printed, the printing failure.
Status run_count(const std::string& file);

// Print {"estimated_games":N,"file_size":S}, projected from the first 256 KiB of text.
Status run_estimate(const std::string& file);

// count x (file_size / read) in double precision, truncated; the count itself when nothing
// or everything was read.
uint64_t project_estimate(uint64_t games, uint64_t bytes_read, uint64_t file_size);

}  // namespace tavrik
