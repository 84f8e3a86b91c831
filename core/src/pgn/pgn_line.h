// Classification of PGN input lines: where tag sections, movetext and game boundaries are.
// The state follows brace comments and result tokens from one line to the next; it is never
// reset between games (a tag line clears the movetext mark).
#pragma once

#include <cstdint>
#include <string_view>

namespace tavrik {

enum class LineKind : uint8_t {
  kBlank = 0,     // empty (or only blanks) and not inside movetext
  kEscape = 1,    // begins with '%'
  kTag = 2,       // a tag-pair line
  kMovetext = 3,  // movetext, including empty lines inside unfinished movetext or a comment
};

struct PgnLineState {
  // Bytes taken so far by the brace comment still open at the end of the last line.
  uint64_t open_comment_len = 0;
  bool in_comment = false;   // a '{' comment is open at the end of the last line
  bool in_movetext = false;  // movetext read, and its last token was not a result
};

// A comment open this long is given up for line classification, so that a stray '{'
// cannot swallow the rest of a file.
inline constexpr uint64_t kMaxOpenCommentLen = 1u << 20;

// `line` is one line without its line break.
LineKind classify_pgn_line(PgnLineState& state, std::string_view line);

// Follows brace comments and the last token of a movetext line (part of classify_pgn_line).
void scan_movetext_line(PgnLineState& state, std::string_view line);

// The state after a line of line_len bytes that ends inside a brace comment; in_comment
// still says whether one was open when the line began.
void end_line_in_comment(PgnLineState& state, uint64_t line_len);

// Whether the line, less trailing blanks, is a well-formed [Name "value"] pair; used to end
// a comment that was never closed.
bool is_strict_tag_pair(std::string_view line);

}  // namespace tavrik
