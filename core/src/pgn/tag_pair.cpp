/*
 * Finds a pair's name and value by searching for their delimiters, then unescapes and decodes the
 * value. A value with no backslash before its first quote takes a short path; others are walked
 * byte by byte from that backslash.
 */
#include "pgn/tag_pair.h"

#include "pgn/find_byte.h"
#include "pgn/pgn_text.h"
#include "text/utf8.h"

namespace tavrik {

bool parse_tag_line(std::string_view line, TagPair& out) {
  if (line.size() <= 4 || line[0] != '[') return false;
  const size_t space = line.find(' ', 1);
  if (space == std::string_view::npos) return false;
  const std::string_view name = line.substr(1, space - 1);
  // An invalid name rejects the line; it is not decoded as a value would be.
  if (!is_valid_utf8(name)) return false;
  const size_t open = line.find('"', space);
  if (open == std::string_view::npos) return false;

  // The value ends at the first unescaped quote, or runs to the end of the line.
  const char* p = line.data() + open + 1;
  const char* end = line.data() + line.size();
  const char* close = find_byte(p, end, '"');
  const char* backslash = find_byte(p, close != nullptr ? close : end, '\\');
  const bool escaped = backslash != nullptr;
  if (escaped) {
    // In a\"b" the first quote is escaped, so the walk steps over it and stops at the second. With
    // no unescaped quote, `end` stands.
    close = end;
    for (const char* q = backslash; q < end; ++q) {
      if (*q == '\\') {
        if (++q == end) break;
      } else if (*q == '"') {
        close = q;
        break;
      }
    }
  } else if (close == nullptr) {
    close = end;
  }
  const std::string_view raw(p, static_cast<size_t>(close - p));

  out.name.assign(name);
  out.value.clear();
  if (!escaped) {
    append_pgn_text(raw, out.value);
    return true;
  }
  // A backslash stands for the byte after it; one at the very end stays.
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
    out.value.push_back(raw[i]);
  }
  // Checked after unescaping, since dropping a backslash can join bytes: C3 5C A9 becomes C3 A9,
  // one valid character.
  if (!is_valid_utf8(out.value)) {
    std::string decoded;
    append_pgn_text(out.value, decoded);
    out.value.swap(decoded);
  }
  return true;
}

std::optional<TagPair> parse_tag_line(std::string_view line) {
  TagPair pair;
  if (!parse_tag_line(line, pair)) return std::nullopt;
  return pair;
}

}  // namespace tavrik
