// Folder names made from database names: lower case, letters and digits, '-' between.
#pragma once

#include <string>
#include <string_view>

namespace tavrik::texts {

// Full Unicode lower-casing; every character neither alphabetic nor numeric becomes '-',
// runs of '-' collapse and none stays at either end; at most 64 bytes of UTF-8, cut at a
// character boundary; "untitled" when nothing is left. `text` is UTF-8.
std::string slugify(std::string_view text);

}  // namespace tavrik::texts
