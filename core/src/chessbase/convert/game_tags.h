// The tag pairs a ChessBase game carries beyond the columns of its row: tournament details,
// its source, the teams, the database's own game id, the medals and the clocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chessbase/annotation_model.h"
#include "chessbase/source.h"

namespace tavrik::chessbase {

using TagPairs = std::vector<std::pair<std::string, std::string>>;

// Appends the pair unless a pair of that name is there already (the first value stays).
void set_tag(TagPairs& tags, std::string_view name, std::string value);

// A packed date (year * 512 + month * 32 + day) as "1998.07.??"; nothing below 512 (no year).
std::optional<std::string> format_packed_date(uint32_t packed);

// The EventType text of a tournament type byte: "tourn", "team-swiss (blitz)", "rapid", ...
std::optional<std::string> event_type_text(uint8_t kind, bool team_event);

// Every tag of a game in the order they are written: EventDate, EventType, EventRounds,
// EventCountry, EventCategory, the Source tags, the teams and their countries, GameId,
// Keywords, WhiteClock, BlackClock. `tournament` is names.tournament(header.tournament).
TagPairs chessbase_game_tags(const ChessbaseNames& names, const CbGameHeader& header,
                             const TournamentInfo& tournament, const GameAnnotations* annotations);

}  // namespace tavrik::chessbase
