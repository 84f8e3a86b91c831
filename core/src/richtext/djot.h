// The document tree written as djot markup. Text is escaped so that it comes out
// literally: inline markers get a backslash, and a paragraph that would open a list,
// heading, quote or other block gets one at its start.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "richtext/document.h"

namespace tavrik::richtext {

// Blocks joined by an empty line, with a final line feed ("\n" for no block).
std::string render_djot(const std::vector<TextBlock>& blocks);

// "{.class key="value"}"; values are written as they are.
std::string djot_attributes(const ClassList& classes,
                            const std::vector<std::pair<std::string, std::string>>& pairs);

std::string render_djot_inlines(const InlineList& inlines);
std::string render_djot_inline(const TextInline& node);

// Adjacent plain nodes joined into one, at every level.
InlineList merge_adjacent_text(const InlineList& inlines);

// `open`, the text without its surrounding white space, `close`, with that white space
// kept outside; blank or empty text unchanged.
std::string wrap_delimited(std::string_view text, std::string_view open, std::string_view close);

// White space as %XX of its UTF-8 bytes; "(", ")" and "\" as %28, %29 and %5C.
std::string escape_link_destination(std::string_view url);

}  // namespace tavrik::richtext
