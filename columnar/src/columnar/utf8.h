// UTF-8 validity of text bound for DuckDB. DuckDB accepts invalid bytes at append and then
// fails the whole flush, so the writer checks (in debug builds) what the readers promise.
#pragma once

#include <string_view>

namespace tavrik {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

}  // namespace tavrik
