// Where a line of PGN text ends: at LF, CR LF, or a lone CR (old Mac files). Every splitter
// of PGN lines goes through here, so the import, count and the book agree on lines.
#pragma once

#include <cstring>

namespace tavrik {

struct LineBreak {
  const char* line_end = nullptr;  // where the break begins; the line is [p, line_end)
  const char* next = nullptr;      // where the next line begins; nullptr: no break found
};

// The first line break in [p, end). A CR that is the last byte may be the first half of a
// CR LF whose LF is not read yet: it counts as a break only when `final` (nothing follows).
inline LineBreak find_line_break(const char* p, const char* end, bool final) {
  const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
  const char* stop = lf != nullptr ? lf : end;
  const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)));
  if (cr != nullptr) {
    if (cr + 1 < end) return {cr, cr[1] == '\n' ? cr + 2 : cr + 1};
    if (final) return {cr, end};
    return {};
  }
  if (lf != nullptr) return {lf, lf + 1};
  return {};
}

// Bytes at the end of [p, end) that a later find_line_break must look at again: a final CR.
inline size_t unsettled_tail(const char* p, const char* end) { return end > p && end[-1] == '\r' ? 1 : 0; }

}  // namespace tavrik
