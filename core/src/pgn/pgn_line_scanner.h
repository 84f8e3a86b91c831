// Classifies one PGN line handed over in pieces, with exactly the kind and state change
// that classify_pgn_line gives for the whole line, but holding none of it: for lines too
// long to keep (count, estimate, and the reader past its line bound).
#pragma once

#include <cstdint>
#include <string_view>

#include "pgn/pgn_line.h"

namespace tavrik {

class PgnLineScanner {
 public:
  // Starts a line read in the given state.
  void begin(const PgnLineState& state);
  // The next bytes of the line (no line break in them).
  void feed(std::string_view piece);
  // The line's kind; `state` (the one given to begin) moves on as for the whole line.
  LineKind finish(PgnLineState& state) const;

 private:
  // How far the line is a strict tag pair: [Name "value"] and trailing blanks.
  enum class TagStep : uint8_t { kOpen, kNameFirst, kName, kGap, kValue, kEscaped, kQuoted, kClosed, kNo };

  void scan_movetext(std::string_view piece);

  PgnLineState start_;
  uint64_t size_ = 0;
  char first_ = 0;
  bool only_blanks_ = true;
  TagStep tag_ = TagStep::kOpen;
  // Movetext scan: brace comments and the last token outside them, up to a ';'.
  bool in_comment_ = false;
  bool after_semicolon_ = false;
  bool in_token_ = false;
  uint64_t token_len_ = 0;  // of the last (or current) token; 0: none yet
  char token_[8] = {};      // its first bytes: enough to tell a result token
};

}  // namespace tavrik
