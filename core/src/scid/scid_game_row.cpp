/*
 * Converts a game's packed index values and extra tags into the texts, numbers and result code its
 * row stores. The converters keep no state, and those with an optional result return nothing for
 * values that carry no information. scid_headers builds on them and on the tag helpers: it gathers
 * the event date and the remaining tags, relying on add_extra_tag to drop empty values and
 * repeated names.
 */
#include "scid/scid_game_row.h"

#include <algorithm>

#include "scid/scid_extra_tags.h"

namespace tavrik {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

void append_two_digits_or_unknown(std::string& out, uint32_t value) {
  if (value == 0) {
    out += "??";
    return;
  }
  if (value < 10) out += '0';
  out += std::to_string(value);
}

std::string date_text(uint32_t year, uint32_t month, uint32_t day) {
  std::string out = std::to_string(year);
  out += '.';
  append_two_digits_or_unknown(out, month);
  out += '.';
  append_two_digits_or_unknown(out, day);
  return out;
}

constexpr std::string_view kFirstTags[] = {"Opening", "Variation", "Source", "WhiteCountry", "BlackCountry"};

// Skipped in the last pass of scid_headers; the kFirstTags names are here too because an earlier
// pass has already handled them.
constexpr std::string_view kLeftOut[] = {
    "ECO",      "FEN",      "Site",     "Date",      "Event",     "Round",       "White",        "Black",
    "Setup",    "SetUp",    "Result",   "Source",    "Opening",   "WhiteElo",    "BlackElo",     "PlyCount",
    "Annotator", "EventDate", "Variation", "TimeControl", "WhiteCountry", "BlackCountry",
};

}  // namespace

// Trimming only decides whether there is a value: " ? " gives nothing, while " Paris" comes back
// with its space.
std::optional<std::string> scid_text_field(std::string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && is_space(text[a])) ++a;
  while (b > a && is_space(text[b - 1])) --b;
  const std::string_view trimmed = text.substr(a, b - a);
  if (trimmed.empty() || trimmed == "?" || trimmed == "-") return std::nullopt;
  return std::string(text);
}

std::optional<std::string> scid_eco_text(uint16_t eco) {
  if (eco == 0) return std::nullopt;
  // Each two-digit code spans 131 numbers and each letter 100 codes, or 13100 numbers, counted
  // from 1. For 13232, e is 13231: letter 1, 13231 / 131 = 101, number 1, so "B01". The last value
  // that gives a text is 65500.
  const unsigned e = eco - 1u;
  const unsigned letter = e / 13100;
  if (letter > 4) return std::nullopt;
  const unsigned number = (e / 131) % 100;
  std::string out(1, static_cast<char>('A' + letter));
  out += static_cast<char>('0' + number / 10);
  out += static_cast<char>('0' + number % 10);
  return out;
}

std::optional<uint32_t> scid_date(uint32_t packed) {
  const uint32_t year = (packed >> 9) & 0x7FF;
  if (year == 0) return std::nullopt;
  // An unknown month or day stays 0, so 1990 alone gives 19900000.
  return year * 10000 + ((packed >> 5) & 15) * 100 + (packed & 31);
}

std::optional<std::string> scid_event_date(const ScidIndexEntry& entry, bool is_scid4) {
  const uint32_t ed = entry.event_date;
  if (is_scid4) {
    const uint32_t year = (entry.date >> 9) & 0x7FF;
    const uint32_t offset = (ed >> 9) & 7;
    // The offset is stored plus 4, covering 3 years either side: game year 1990 with offset 3
    // gives 1989. Offset 0 means no date, and a sum up to 4 would give year 0 or wrap below it.
    if (year == 0 || offset == 0 || year + offset <= 4) return std::nullopt;
    return date_text(year + offset - 4, (ed >> 5) & 15, ed & 31);
  }
  const uint32_t year = (ed >> 9) & 0x7FF;
  if (ed == 0 || year == 0) return std::nullopt;
  return date_text(year, (ed >> 5) & 15, ed & 31);
}

GameResult scid_result(uint8_t result, MoveStatus last_status) {
  switch (result) {
    case 1: return last_status == MoveStatus::kMate ? GameResult::kWhiteMates : GameResult::kWhiteWins;
    case 2: return last_status == MoveStatus::kMate ? GameResult::kBlackMates : GameResult::kBlackWins;
    case 3: return last_status == MoveStatus::kStalemate ? GameResult::kStalemate : GameResult::kDraw;
    default: return GameResult::kOther;
  }
}

std::optional<std::vector<std::pair<std::string, std::string>>> scid_headers(
    const ScidIndexEntry& entry, bool is_scid4, const std::vector<ScidTag>& tags) {
  std::vector<ScidTag> out;
  if (std::optional<std::string> event_date = scid_event_date(entry, is_scid4)) {
    add_extra_tag(out, "EventDate", *event_date);
  }
  for (std::string_view name : kFirstTags) {
    if (const std::string* value = find_extra_tag(tags, name)) add_extra_tag(out, name, *value);
  }
  for (const ScidTag& tag : tags) {
    if (std::find(std::begin(kLeftOut), std::end(kLeftOut), tag.first) != std::end(kLeftOut)) continue;
    add_extra_tag(out, tag.first, tag.second);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace tavrik
