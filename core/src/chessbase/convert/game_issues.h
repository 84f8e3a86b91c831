// How a ChessBase game is named in messages and error-log records, and the records of its
// damage: a decode issue of a game that was imported, and a game that was dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chessbase/source.h"
#include "game/issue.h"

namespace tavrik::chessbase {

// "White vs Black (Event, 1999.04.07)": names empty when absent, the date only when the
// header has one.
std::string describe_game(const ChessbaseNames& names, const CbGameHeader& header);
// The same from names already looked up.
std::string describe_game(std::string_view white, std::string_view black, std::string_view event,
                          std::optional<uint32_t> date);

// A decode issue of an imported game: the kind's name as class, action "truncated" (the
// caller makes it "slack" when the game was not truncated), message "at blob byte N".
Issue decode_issue_record(uint64_t game_number, uint32_t offset, std::string_view description,
                          const DecodeIssue& issue);

// A game that was not imported: action "dropped", detail and ply 0.
Issue dropped_issue_record(uint64_t game_number, std::string_view issue_class, uint32_t offset,
                           std::string_view message, std::string_view description);

// A game that decoded without damage but shorter than the index says: class "ply_short",
// action "truncated".
Issue ply_short_issue_record(uint64_t game_number, uint32_t offset, std::string_view description,
                             uint32_t plies, uint8_t recorded_moves);

}  // namespace tavrik::chessbase
