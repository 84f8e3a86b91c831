/*
 * Collects a game's extra tags into one ordered list. chessbase_game_tags starts from the
 * tournament it is given, looks up the source and teams when the header carries their numbers,
 * then adds the id, medals and clocks. Small helpers leave a tag out when its value is absent, and
 * set_tag does the appending, so the order of the calls is the order of the tags.
 */
#include "chessbase/convert/game_tags.h"

#include <array>
#include <string>

#include "chessbase/convert/country_codes.h"
#include "notation/pgn_command.h"

namespace tavrik::chessbase {

namespace {

// Indexed by type - 1, so type 3 is "tourn"; the range test in event_type_text has to match the
// length.
constexpr std::array<const char*, 8> kEventTypes = {"game",  "match", "tourn", "swiss",
                                                    "team",  "k.o.",  "simul", "schev"};

// Zero stands for an unknown month or day in a packed date.
void append_two_digits_or_unknown(std::string& out, uint32_t v) {
  if (v == 0) {
    out += "??";
    return;
  }
  out.push_back(static_cast<char>('0' + v / 10 % 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

// The tag is left out both without a number and for a number that country_code has no code for.
void set_country(TagPairs& tags, std::string_view name, std::optional<uint8_t> index) {
  if (!index) return;
  if (const std::optional<std::string_view> code = country_code(*index))
    set_tag(tags, name, std::string(*code));
}

void set_number(TagPairs& tags, std::string_view name, std::optional<uint8_t> v) {
  if (v) set_tag(tags, name, std::to_string(*v));
}

void set_text(TagPairs& tags, std::string_view name, const std::optional<std::string>& v) {
  if (v) set_tag(tags, name, *v);
}

void set_packed_date(TagPairs& tags, std::string_view name, std::optional<uint32_t> v) {
  if (!v) return;
  if (std::optional<std::string> text = format_packed_date(*v)) set_tag(tags, name, std::move(*text));
}

}  // namespace

void set_tag(TagPairs& tags, std::string_view name, std::string value) {
  // A scan of the whole list keeps insertion order without a second index; chessbase_game_tags
  // adds 19 tags at most.
  for (const auto& [n, v] : tags)
    if (n == name) return;
  tags.emplace_back(std::string(name), std::move(value));
}

std::optional<std::string> format_packed_date(uint32_t packed) {
  if (packed < 512) return std::nullopt;
  std::string out = std::to_string(packed / 512);
  out.push_back('.');
  append_two_digits_or_unknown(out, packed / 32 % 16);
  out.push_back('.');
  append_two_digits_or_unknown(out, packed % 32);
  return out;
}

std::optional<std::string> event_type_text(uint8_t kind, bool team_event) {
  // Only one modifier is shown: with several bits set, blitz wins over rapid and rapid over corr.
  const char* modifier = (kind & 0x20)   ? "blitz"
                         : (kind & 0x40) ? "rapid"
                         : (kind & 0x80) ? "corr"
                                         : nullptr;
  // The low five bits are the type: 0x24 gives type 4 with blitz, so "swiss (blitz)", or
  // "team-swiss (blitz)" for a team event.
  const unsigned type = kind % 32u;
  std::string out;
  if (type >= 1 && type <= 8) {
    if (team_event) out = "team-";
    out += kEventTypes[type - 1];
    if (modifier) {
      out += " (";
      out += modifier;
      out += ')';
    }
    return out;
  }
  // Types 0 and 9 to 31 have no name, which leaves the team flag and the modifier: 0x40 gives
  // "team (rapid)" or plain "rapid", and 0 without a team gives nothing.
  if (team_event) {
    out = "team";
    if (modifier) {
      out += " (";
      out += modifier;
      out += ')';
    }
    return out;
  }
  if (modifier) return std::string(modifier);
  return std::nullopt;
}

TagPairs chessbase_game_tags(const ChessbaseNames& names, const CbGameHeader& header,
                             const TournamentInfo& tournament, const GameAnnotations* annotations) {
  TagPairs tags;
  set_packed_date(tags, "EventDate", tournament.date);
  if (tournament.kind) {
    if (std::optional<std::string> type = event_type_text(*tournament.kind, tournament.team_event))
      set_tag(tags, "EventType", std::move(*type));
  }
  set_number(tags, "EventRounds", tournament.rounds);
  set_country(tags, "EventCountry", tournament.country);
  set_number(tags, "EventCategory", tournament.category);

  if (header.source) {
    const SourceInfo source = names.source(*header.source);
    set_text(tags, "SourceTitle", source.title);
    set_text(tags, "Source", source.name);
    set_packed_date(tags, "SourceDate", source.date);
    set_number(tags, "SourceVersion", source.version);
    set_packed_date(tags, "SourceVersionDate", source.version_date);
    set_number(tags, "SourceQuality", source.quality);
  }

  // Both lookups come before the tags so that the two names can be written ahead of the two
  // countries.
  std::optional<TeamInfo> white_team, black_team;
  if (header.white_team) white_team = names.team(*header.white_team);
  if (header.black_team) black_team = names.team(*header.black_team);
  if (white_team) set_text(tags, "WhiteTeam", white_team->name);
  if (black_team) set_text(tags, "BlackTeam", black_team->name);
  if (white_team) set_country(tags, "WhiteTeamCountry", white_team->country);
  if (black_team) set_country(tags, "BlackTeamCountry", black_team->country);

  if (header.game_id) set_tag(tags, "GameId", std::to_string(*header.game_id));

  if (header.medals != 0) {
    std::string keywords;
    for (size_t bit = 0; bit < kMedalNames.size(); ++bit) {
      // The shift binds tighter than the &, so this tests a single bit; medals 5 joins names 0 and
      // 2 with a comma.
      if (!(header.medals >> bit & 1u)) continue;
      if (!keywords.empty()) keywords.push_back(',');
      keywords += kMedalNames[bit];
    }
    set_tag(tags, "Keywords", std::move(keywords));
  }

  // The pointer is null for a game without annotations, and either clock can be missing on its
  // own.
  if (annotations) {
    if (annotations->white_clock) set_tag(tags, "WhiteClock", format_clock_time(*annotations->white_clock));
    if (annotations->black_clock) set_tag(tags, "BlackClock", format_clock_time(*annotations->black_clock));
  }
  return tags;
}

}  // namespace tavrik::chessbase
