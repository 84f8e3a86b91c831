// Strict decimal numbers in header values: an optional '+' (where allowed), then ASCII
// digits only, and no overflow; nothing else reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrik {

std::optional<uint32_t> parse_decimal_u32(std::string_view s, bool allow_plus);

}  // namespace tavrik
