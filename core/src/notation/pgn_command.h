// Annotations rendered as PGN comment commands ("[%clk 1:02:05]", "[%cal Ge2e4]", ...), and
// the small text helpers the ChessBase and SCID readers and the PGN writer share to build
// and clean comment text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "chess/board.h"

namespace tavrik {

// One annotation item. Squares count from a1 = 0 to h8 = 63; colours 0..5 are written
// G, Y, R, O, B, C.
struct PgnCommand {
  struct ColouredSquare {
    uint8_t colour = 0;
    uint8_t square = 0;
  };
  struct ColouredArrow {
    uint8_t colour = 0;
    uint8_t from = 0;
    uint8_t to = 0;
  };

  struct Squares { std::vector<ColouredSquare> squares; };   // [%csl Ga4,Rb5]
  struct Arrows { std::vector<ColouredArrow> arrows; };      // [%cal Ge2e4]
  struct Eval {                                              // [%eval -0.35,20], [%eval #3]
    std::optional<int32_t> centipawns = std::nullopt;
    std::optional<int32_t> mate = std::nullopt;  // wins over centipawns
    std::optional<int32_t> depth = std::nullopt;
  };
  struct Emt { uint32_t seconds = 0; };                      // [%emt 0:05:00]
  struct Clock { uint32_t seconds = 0; };                    // [%clk 1:02:05]
  struct Diagram {};                                         // [%diag]
  struct PawnDiagram {};                                     // [%diag pawn]
  struct DiagramPath { uint8_t square = 0; };                // [%diag path e4]
  struct Critical { uint8_t phase = 0; };                    // 1 opening, 2 middlegame, 3 endgame
  struct Link {                                              // [%link url="..." label="..."]
    std::string url;
    std::string label;
  };
  struct Keywords { std::vector<std::string> keywords; };    // [%keyword a,b]
  struct Text { std::string text; };                         // copied as it is

  using Value = std::variant<Squares, Arrows, Eval, Emt, Clock, Diagram, PawnDiagram,
                             DiagramPath, Critical, Link, Keywords, Text>;
  Value value;

  PgnCommand() = default;
  template <typename T>
    requires std::is_constructible_v<Value, T&&>
  PgnCommand(T&& v) : value(std::forward<T>(v)) {}  // NOLINT: implicit on purpose
};

// The command's text, or nothing for a command without content (an empty list, an
// evaluation without score, an unknown phase, an empty text).
std::optional<std::string> command_text(const PgnCommand& command);

// The text of the next command in `rest` that gives one; `rest` is advanced past it (and
// past the silent ones before it). Nothing at the end.
std::optional<std::string> next_command_text(std::span<const PgnCommand>& rest);

// The commands' texts joined by one space; empty when none gives text.
std::string render_commands(std::span<const PgnCommand> commands);

// Control characters (below 0x21, and 0x7F) become spaces. The text comes back untouched
// (moved, not copied) when it holds none.
std::string blank_control_chars(std::string text);
// Same, without copying: returns `text` itself when nothing changes, else the blanked text
// written into `scratch`.
std::string_view blank_control_chars(std::string_view text, std::string& scratch);

// A value as it may stand between the double quotes of a command attribute: blanked
// control characters, escaped quote and backslash, brackets and braces as \5B \5D \7B \7D.
std::string escape_command_value(std::string_view value);

// Appends ` key="escaped value"` to a command under construction; nothing for an empty value.
void push_command_attr(std::string& command, std::string_view key, std::string_view value);

// Appends a space, the text and "]".
std::string close_command(std::string command, std::string_view text);

// Seconds as hours, minutes and seconds ("1:05:09"), as the clock and move-time commands
// write them.
std::string format_clock_time(uint32_t seconds);

// YYYYMMDD as a PGN date ("2023.05.17", "2023.??.??"); 0 gives the empty text.
std::string format_pgn_date(uint32_t date);

// Coordinate moves (e2e4, e7e8q; castling also as e1g1) replayed from a copy of `board` as
// a numbered SAN line with check marks, followed by a space and `trailing`; `trailing`
// alone without moves. Nothing when a move cannot be read or is illegal.
std::optional<std::string> uci_line_to_san(const chess::Board& board,
                                           std::span<const std::string> moves,
                                           std::string_view trailing);

// A quoted line that may start from a position of its own: appends the `fen` attribute
// (nothing without a FEN) and returns the moves replayed from that position, or from the
// standard starting position without one, as uci_line_to_san gives them; nothing when the
// FEN is not a position or a move cannot be played.
std::optional<std::string> push_fen_and_line(std::string& command,
                                             const std::optional<std::string>& fen,
                                             std::span<const std::string> moves,
                                             std::string_view trailing);

// Several lines folded onto one: split at LF and CR, each piece trimmed of spaces and
// tabs, empty pieces dropped, the rest joined by two spaces. Untouched (moved) without
// line breaks.
std::string collapse_line_breaks(std::string text);
// Same, without copying: `text` itself when it holds no line break, else written into
// `scratch`.
std::string_view collapse_line_breaks(std::string_view text, std::string& scratch);

}  // namespace tavrik
