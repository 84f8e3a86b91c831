// One PGN tag pair ([Name "Value"]) and the reading of a tag-pair line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrik {

struct TagPair {
  std::string name;
  std::string value;  // unescaped and decoded
  friend bool operator==(const TagPair&, const TagPair&) = default;
};

// Reads a tag-pair line (without its line break) into `out`, reusing its storage; returns
// false (out then unspecified) when the line holds no pair. Lenient by design: the name runs
// to the first space, the value from the next double quote to the first unescaped one or
// to the end of the line; anything after the closing quote is ignored.
bool parse_tag_line(std::string_view line, TagPair& out);

std::optional<TagPair> parse_tag_line(std::string_view line);

}  // namespace tavrik
