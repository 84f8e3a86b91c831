// The tag section of an exported game: the seven standard tags, the set-up tags, the
// stored fields and then the game's other header pairs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/move_code.h"
#include "pgn_writer/export_game.h"

namespace tavrik {

// Appends «[Name "value"]» and a line feed. Control characters in the value become spaces,
// '"' and '\' are escaped. A name that could break the line (a control character, a space,
// '"' or ']') has those characters replaced by '_'. `scratch` is reused for the blanked value.
void write_tag_pair(std::string& out, std::string_view name, std::string_view value,
                    std::string& scratch);

// A FEN rank with every digit n spelled as n spaces ("0" as nothing).
std::u32string expand_fen_digits(std::string_view rank);

// Whether the castling field of a FEN names a right that is not on a standard king and
// corner rook (so the game needs the Variant "Chess960" tag).
bool is_chess960_fen(std::string_view fen);

// «YYYY.MM.DD» with "????" / "??" for unknown parts; an absent date is all unknown.
std::string pgn_date_text(std::optional<uint32_t> date);

// The result token of a `result` code.
std::string_view result_text(GameResult result);

// `scratch` as for write_tag_pair.
void write_tag_section(const ExportGame& game, std::string& out, std::string& scratch);

}  // namespace tavrik
