// UTF-8 validity checks over raw PGN bytes (the hot path is pure ASCII, checked a word at a time).
#pragma once

#include <cstddef>
#include <string_view>

namespace tavrik {

// Length of the longest prefix of `bytes` that is valid UTF-8 (whole characters only).
size_t valid_utf8_prefix(std::string_view bytes);

inline bool is_valid_utf8(std::string_view bytes) { return valid_utf8_prefix(bytes) == bytes.size(); }

}  // namespace tavrik
