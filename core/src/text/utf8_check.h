// Validation of UTF-8 byte strings (names, command-line values).
#pragma once

#include <string_view>

namespace tavrik {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace tavrik
