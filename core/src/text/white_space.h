// Unicode White_Space in UTF-8 text: tags, FEN fields and names are trimmed by it.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavrik {

// Byte length of the White_Space character starting at s[i] (i < s.size()), or 0.
size_t white_space_len(std::string_view s, size_t i);

// `s` without White_Space at either end.
std::string_view trim_white_space(std::string_view s);

}  // namespace tavrik
