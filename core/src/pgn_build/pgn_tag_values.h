// Reading the header values of a PGN game into GameRow fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/move_code.h"

namespace tavrik {

// "Date": year[.month[.rest]] as YYYYMMDD; unreadable month/day count 0; no date when the
// year does not read, month > 12, day > 31, or the number would not fit 32 bits.
std::optional<uint32_t> parse_pgn_date(std::string_view value);

// "WhiteElo"/"BlackElo": optional '+', digits, at most 65535; 0 and unreadable: none.
std::optional<uint16_t> parse_pgn_elo(std::string_view value);

// "Result" compared exactly, refined by the last main-line status (mate, stalemate).
GameResult pgn_result_code(std::optional<std::string_view> value, MoveStatus last_status);

// A header text as stored: absent when missing, or when trimmed it is empty, "?" or "-".
std::optional<std::string> header_text(std::optional<std::string_view> value);

}  // namespace tavrik
