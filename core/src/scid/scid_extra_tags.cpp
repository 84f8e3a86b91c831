/*
 * Parses the run of tags that opens a game record into name and value pairs, and looks such pairs
 * up or adds them by name. The reader checks each length against the bytes left before using it;
 * on a shortfall it keeps the tags already complete and returns the record's end, which leaves the
 * caller nothing to decode after them.
 */
#include "scid/scid_extra_tags.h"

#include "pgn/pgn_text.h"

namespace tavrik {

namespace {

constexpr std::string_view kPredefinedNames[10] = {
    "WhiteCountry", "BlackCountry", "Annotator", "PlyCount", "EventDate",
    "Opening",      "Variation",    "Setup",     "Source",   "SetUp",
};

std::string_view bytes_at(std::span<const uint8_t> record, size_t pos, size_t length) {
  return {reinterpret_cast<const char*>(record.data() + pos), length};
}

}  // namespace

size_t read_scid_extra_tags(std::span<const uint8_t> record, bool is_scid4, std::vector<ScidTag>& tags) {
  tags.clear();
  const size_t n = record.size();
  size_t pos = 0;
  while (pos < n) {
    const uint8_t code = record[pos++];
    if (code == 0) return pos;
    if (code == 255 && is_scid4) {
      if (n - pos < 3) return n;
      pos += 3;
      continue;
    }
    // Codes 251 to 255 carry no name here; their length-prefixed value is skipped. A 255 gets this
    // far only when the record is not SCID 4.
    if (code > 250) {
      if (pos >= n) return n;
      const size_t length = record[pos++];
      if (n - pos < length) return n;
      pos += length;
      continue;
    }
    std::string_view name;
    // Up to 240 the code is the name's own length; 241 to 250 pick a predefined name, so 243 is
    // kPredefinedNames[2], "Annotator".
    if (code <= 240) {
      if (n - pos < code) return n;
      name = bytes_at(record, pos, code);
      pos += code;
    } else {
      name = kPredefinedNames[code - 241];
    }
    if (pos >= n) return n;
    const size_t length = record[pos++];
    if (n - pos < length) return n;
    ScidTag& tag = tags.emplace_back();
    append_pgn_text(name, tag.first);
    append_pgn_text(bytes_at(record, pos, length), tag.second);
    pos += length;
  }
  return pos;
}

void add_extra_tag(std::vector<ScidTag>& tags, std::string_view name, std::string_view value) {
  if (value.empty() || find_extra_tag(tags, name) != nullptr) return;
  tags.emplace_back(std::string(name), std::string(value));
}

const std::string* find_extra_tag(const std::vector<ScidTag>& tags, std::string_view name) {
  for (const ScidTag& t : tags) {
    if (t.first == name) return &t.second;
  }
  return nullptr;
}

}  // namespace tavrik
