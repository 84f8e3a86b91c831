// Where a line of PGN text ends: at LF, CR LF, or a lone CR (old Mac files). Every splitter
// of PGN lines goes through here, so the import, count and the book agree on lines.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tavrik {

struct LineBreak {
  const char* line_end = nullptr;  // where the break begins; the line is [p, line_end)
  const char* next = nullptr;      // where the next line begins; nullptr: no break found
};

// The break of the line at p, given the first LF and the first CR in [p, end) (nullptr:
// none). A CR that is the last byte may be the first half of a CR LF whose LF is not read
// yet: it counts as a break only when `final` (nothing follows).
inline LineBreak line_break_from(const char* lf, const char* cr, const char* end, bool final) {
  if (cr != nullptr && (lf == nullptr || cr < lf)) {
    if (cr + 1 < end) return {cr, cr[1] == '\n' ? cr + 2 : cr + 1};
    if (final) return {cr, end};
    return {};
  }
  if (lf != nullptr) return {lf, lf + 1};
  return {};
}

// The first line break in [p, end).
inline LineBreak find_line_break(const char* p, const char* end, bool final) {
  const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
  const char* stop = lf != nullptr ? lf : end;
  const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)));
  return line_break_from(lf, cr, end, final);
}

// The line breaks of one buffer [begin, end), taken line by line from the front. It keeps
// where the next CR lies, so a buffer without CR is searched for one once, not per line.
class LineBreaks {
 public:
  LineBreaks(const char* end, bool final) : end_(end), final_(final) {}

  // The first line break in [p, end), p at or after the start of the last search.
  LineBreak next(const char* p) {
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end_ - p)));
    if (cr_ == nullptr || cr_ < p) {
      cr_ = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end_ - p)));
      if (cr_ == nullptr) cr_ = end_;
    }
    return line_break_from(lf, cr_ != end_ ? cr_ : nullptr, end_, final_);
  }

 private:
  const char* end_;
  const char* cr_ = nullptr;  // the first CR at or after the last search start, or end_
  bool final_;
};

// Bytes at the end of [p, end) that a later find_line_break must look at again: a final CR.
inline size_t unsettled_tail(const char* p, const char* end) { return end > p && end[-1] == '\r' ? 1 : 0; }

// Where the whole lines of [p, end) end: right after the last line break that is settled
// (a final CR is not), or p when there is none.
inline const char* end_of_whole_lines(const char* p, const char* end) {
  const char* q = end - unsettled_tail(p, end);
  while (q > p && q[-1] != '\n' && q[-1] != '\r') --q;
  return q;
}

// The first line start at or after `from` in [p, end) (p itself begins a line): right
// after an LF, or after a CR that no LF follows; end when none.
inline const char* next_line_start(const char* p, const char* from, const char* end) {
  if (from <= p) return p;
  while (from < end && !(from[-1] == '\n' || (from[-1] == '\r' && *from != '\n'))) ++from;
  return from < end ? from : end;
}

// Splits bytes into lines, each ending before an LF, a CR LF or a lone CR, the last one at
// the end of the bytes. f(std::string_view line, const char* next) returns false to stop;
// next is where the following line begins (the end of the bytes for the last line). The
// result is false when f stopped.
template <typename F>
bool for_each_pgn_line(std::string_view bytes, F&& f) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  LineBreaks breaks(end, true);
  while (p < end) {
    const LineBreak br = breaks.next(p);
    const char* line_end = br.next != nullptr ? br.line_end : end;
    const char* next = br.next != nullptr ? br.next : end;
    if (!f(std::string_view(p, static_cast<size_t>(line_end - p)), next)) return false;
    p = next;
  }
  return true;
}

}  // namespace tavrik
