// Member names of ChessBase archives (.cbv file table, .2cbv ZIP members) as text.
#pragma once

#include <string>
#include <string_view>

namespace tavrik::archive {

// The bytes unchanged when they are valid UTF-8; otherwise every byte read through the
// Windows-1252 code page (its five undefined bytes and all bytes outside 0x80-0x9F map to
// the code point of the same number). Never fails.
std::string decode_entry_name(std::string_view bytes);

}  // namespace tavrik::archive
