/*
 * Assembles link addresses from a word and key-value pairs, encoding the values but not the word
 * or the keys. tournament_query supplies the pairs for a tournament and leaves unknown ones empty,
 * relying on build_link_url to drop them.
 */
#include "richtext/link_url.h"

namespace tavrik::richtext {

namespace {

bool kept_in_value(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
         c == ',' || c == '-' || c == '.' || c == '/' || c == '_' || c == '~';
}

void append_encoded(std::string_view value, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (kept_in_value(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
}

}  // namespace

std::string build_link_url(std::string_view word, const LinkPairs& pairs) {
  std::string out = "kesvi:";
  out += word;
  out.push_back('?');
  bool first = true;
  for (const auto& [key, value] : pairs) {
    // Skipped before `first` is touched, so an empty leading pair leaves no stray '&': with only
    // the year 1999 known the query is "year=1999".
    if (value.empty()) continue;
    if (!first) out.push_back('&');
    first = false;
    out += key;
    out.push_back('=');
    append_encoded(value, out);
  }
  return out;
}

LinkPairs tournament_query(const TextTournament& t) {
  return {{"ev", t.title.value_or("")},
          {"site", t.place.value_or("")},
          {"year", t.year ? std::to_string(*t.year) : std::string()}};
}

}  // namespace tavrik::richtext
