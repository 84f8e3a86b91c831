// ChessBase's country numbers, as tournaments and teams carry them, and their three-letter
// codes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrik::chessbase {

// Index 0 is no country. Some codes stand at more than one index (GCI at three).
extern const std::array<std::string_view, 254> kCountryCodes;

// The code of a country number; nothing for 0, for an empty entry and from 254 on.
std::optional<std::string_view> country_code(uint8_t index);

}  // namespace tavrik::chessbase
