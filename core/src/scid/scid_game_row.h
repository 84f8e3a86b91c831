// The header fields of a SCID game's row, from its index entry, names and extra tags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/move_code.h"
#include "scid/scid_decode_scratch.h"
#include "scid/scid_index_entry.h"

namespace tavrik {

// A text field as stored, or nothing when it is blank, "?" or "-" once trimmed.
std::optional<std::string> scid_text_field(std::string_view text);

// "A00" ... "E99" from SCID's ECO number; nothing for 0 and numbers beyond E.
std::optional<std::string> scid_eco_text(uint16_t eco);

// A packed date (year * 512 + month * 32 + day) as YYYYMMDD; nothing without a year.
std::optional<uint32_t> scid_date(uint32_t packed);

// The EventDate tag text ("1990.??.??") of an entry, if it has one: SCID 4 keeps the year
// as an offset from the game's year, SCID 5 a full packed date.
std::optional<std::string> scid_event_date(const ScidIndexEntry& entry, bool is_scid4);

// The result code from the entry's result and how the main line ends.
GameResult scid_result(uint8_t result, MoveStatus last_status);

// The row's other tags: EventDate, then Opening, Variation, Source, WhiteCountry,
// BlackCountry, then every other extra tag in record order except those with a column or
// a known meaning of their own. Nothing when none results.
std::optional<std::vector<std::pair<std::string, std::string>>> scid_headers(
    const ScidIndexEntry& entry, bool is_scid4, const std::vector<ScidTag>& tags);

}  // namespace tavrik
