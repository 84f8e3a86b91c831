/*
 * Reads a string strictly as a decimal number, giving nullopt if any character fails.
 */
#include "text/decimal.h"

namespace tavrik {

std::optional<uint32_t> parse_decimal_u32(std::string_view s, bool allow_plus) {
  if (allow_plus && !s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    // Tested after each digit, so the 64-bit v cannot wrap.
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

}  // namespace tavrik
