// The Polyglot book file: 16-byte big-endian records (key, move, weight, learn = 0).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "polyglot/book_entry.h"

namespace tavrik {

std::array<uint8_t, 16> encode_polyglot_entry(const BookEntry& e);

// Writes the entries in list order. A regular (or missing) file is written to a temporary
// file beside it and renamed over it when complete, so a failed write leaves the old book
// in place. A failure is an internal error holding the system's text.
Status write_polyglot_book(const std::string& path, const std::vector<BookEntry>& entries);

}  // namespace tavrik
