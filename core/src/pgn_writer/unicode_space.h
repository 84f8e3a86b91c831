// White space as Unicode defines it (the White_Space property), over UTF-8 text.
#pragma once

#include <string_view>

namespace tavrik {

bool is_unicode_space(char32_t c);
// Whether the text is empty or holds only white space.
bool is_blank_text(std::string_view text);
// The text without white space at either end.
std::string_view trim_unicode_space(std::string_view text);

// Tab, line feed, form feed, carriage return and space (no vertical tab).
constexpr bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
std::string_view trim_ascii_space(std::string_view text);

}  // namespace tavrik
