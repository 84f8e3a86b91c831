// Making a comment text safe to stand between "{" and "}" in PGN movetext.
#pragma once

#include <string>
#include <string_view>

namespace tavrik {

// Trims ASCII white space; turns every brace into a bracket or parenthesis (matched braces
// pair up as "(" ")", a lone one follows the nearest open bracket around it); drops blank
// lines and puts a space before any later line that begins with "[", so that the comment
// cannot be mistaken for a tag line.
std::string repair_braces(std::string_view text);

}  // namespace tavrik
