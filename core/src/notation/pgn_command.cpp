/*
 * Turns annotation values into PGN comment commands, and cleans or builds the text that goes into
 * them. Rendering runs from render_commands through next_command_text and command_text to
 * TextWriter, whose overload for the held alternative reports whether it wrote anything; silent
 * commands are skipped on the way. Quoted lines go from push_fen_and_line to uci_line_to_san,
 * which replays the moves on a board of its own. There is no shared state: results are appended to
 * strings the caller passes in or returned. The string_view overloads return a view of either the
 * input or the scratch string, so both must outlive the result.
 */
#include "notation/pgn_command.h"

#include <charconv>

#include "notation/san_writer.h"

namespace tavrik {

namespace {

constexpr char kColourLetters[] = {'G', 'Y', 'R', 'O', 'B', 'C'};

// 24 bytes hold any 64-bit integer with its sign (20 characters at most), so the result of
// to_chars needs no error check.
template <typename Int>
void append_int(std::string& out, Int v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// At least `width` digits, leading zeros added.
void append_padded(std::string& out, uint64_t v, int width) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  const int len = static_cast<int>(r.ptr - buf);
  // Longer numbers are not cut: with width 2, 5 gives "05" and 123 stays "123".
  for (int i = len; i < width; ++i) out.push_back('0');
  out.append(buf, r.ptr);
}

// The colour is an index into the letters; one past the end is written as '?' instead of reading
// beyond the array.
void append_colour(std::string& out, uint8_t colour) {
  out.push_back(colour < sizeof kColourLetters ? kColourLetters[colour] : '?');
}

// The low three bits are the file and the next three the rank: 28 gives 28 & 7 = 4, 'e', and 28 >>
// 3 = 3, '4', so "e4".
void append_square(std::string& out, uint8_t square) {
  if (square >= 64) {
    out += "??";
    return;
  }
  out.push_back(static_cast<char>('a' + (square & 7)));
  out.push_back(static_cast<char>('1' + (square >> 3)));
}

// Hours are not padded, minutes and seconds are: 3725 gives 1, 125 / 60 = 2 and 5, so "1:02:05".
void append_time(std::string& out, uint32_t seconds) {
  append_int(out, seconds / 3600);
  out.push_back(':');
  append_padded(out, (seconds % 3600) / 60, 2);
  out.push_back(':');
  append_padded(out, seconds % 60, 2);
}

}  // namespace

std::string format_clock_time(uint32_t seconds) {
  std::string out;
  append_time(out, seconds);
  return out;
}

namespace {

void append_escaped(std::string& out, std::string_view value) {
  for (char ch : value) {
    // Compared as unsigned: where char is signed, the bytes of a UTF-8 sequence would be negative
    // and be blanked as control characters.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x21 || c == 0x7F) {
      out.push_back(' ');
      continue;
    }
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      // Brackets and braces are written as hex codes because a bare ']' would end the command and
      // a bare '}' the whole PGN comment.
      case '[': out += "\\5B"; break;
      case ']': out += "\\5D"; break;
      case '{': out += "\\7B"; break;
      case '}': out += "\\7D"; break;
      default: out.push_back(ch);
    }
  }
}

// Tests below 0x20 although blank_into replaces below 0x21: a space would become a space again, so
// text with spaces alone needs no rewriting.
bool has_control_char(std::string_view text) {
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// `text` must not view `out`, which is cleared before the text is read.
void blank_into(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    out.push_back(c < 0x21 || c == 0x7F ? ' ' : ch);
  }
}

bool has_line_break(std::string_view text) {
  // Not find_first_of: it looks each character up in the set with a call of its own.
  for (const char c : text) {
    if (c == '\r' || c == '\n') return true;
  }
  return false;
}

// Each CR or LF ends a piece, so CR LF leaves an empty piece between them, which is dropped: "a
// \r\n\r\n b" becomes "a  b". As in blank_into, `text` must not view `out`.
void collapse_into(std::string_view text, std::string& out) {
  out.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    if (!piece.empty()) {
      if (!out.empty()) out += "  ";
      out += piece;
    }
    // After the last piece this is one past the size, which ends the loop; an `end` at the size
    // itself still allows a last, empty piece.
    start = end + 1;
  }
}

// Visitor with one overload for each alternative of PgnCommand::Value. An overload that returns
// false does so before appending, so a silent command leaves `out` as it was.
struct TextWriter {
  std::string& out;

  bool operator()(const PgnCommand::Squares& c) const {
    if (c.squares.empty()) return false;
    out += "[%csl ";
    for (size_t i = 0; i < c.squares.size(); ++i) {
      if (i) out.push_back(',');
      append_colour(out, c.squares[i].colour);
      append_square(out, c.squares[i].square);
    }
    out.push_back(']');
    return true;
  }
  bool operator()(const PgnCommand::Arrows& c) const {
    if (c.arrows.empty()) return false;
    out += "[%cal ";
    for (size_t i = 0; i < c.arrows.size(); ++i) {
      if (i) out.push_back(',');
      append_colour(out, c.arrows[i].colour);
      append_square(out, c.arrows[i].from);
      append_square(out, c.arrows[i].to);
    }
    out.push_back(']');
    return true;
  }
  bool operator()(const PgnCommand::Eval& c) const {
    if (!c.mate && !c.centipawns) return false;
    out += "[%eval ";
    if (c.mate) {
      out.push_back('#');
      append_int(out, *c.mate);
    } else {
      // 64 bits: the magnitude of the smallest 32-bit value does not fit in 32.
      const int64_t cp = *c.centipawns;
      const uint64_t magnitude = static_cast<uint64_t>(cp < 0 ? -cp : cp);
      // The sign is written apart from the number because the whole part may be zero: -35 gives
      // "-", 35 / 100 = 0 and "35", so "-0.35".
      if (cp < 0) out.push_back('-');
      append_int(out, magnitude / 100);
      out.push_back('.');
      append_padded(out, magnitude % 100, 2);
    }
    if (c.depth) {
      out.push_back(',');
      append_int(out, *c.depth);
    }
    out.push_back(']');
    return true;
  }
  bool operator()(const PgnCommand::Emt& c) const {
    out += "[%emt ";
    append_time(out, c.seconds);
    out.push_back(']');
    return true;
  }
  bool operator()(const PgnCommand::Clock& c) const {
    out += "[%clk ";
    append_time(out, c.seconds);
    out.push_back(']');
    return true;
  }
  bool operator()(const PgnCommand::Diagram&) const {
    out += "[%diag]";
    return true;
  }
  bool operator()(const PgnCommand::PawnDiagram&) const {
    out += "[%diag pawn]";
    return true;
  }
  bool operator()(const PgnCommand::DiagramPath& c) const {
    out += "[%diag path ";
    append_square(out, c.square);
    out.push_back(']');
    return true;
  }
  bool operator()(const PgnCommand::Critical& c) const {
    const char* phase = c.phase == 1   ? "opening"
                        : c.phase == 2 ? "middlegame"
                        : c.phase == 3 ? "endgame"
                                       : nullptr;
    if (!phase) return false;
    out += "[%crit ";
    out += phase;
    out.push_back(']');
    return true;
  }
  bool operator()(const PgnCommand::Link& c) const {
    out += "[%link url=\"";
    append_escaped(out, c.url);
    out.push_back('"');
    if (!c.label.empty()) {
      out += " label=\"";
      append_escaped(out, c.label);
      out.push_back('"');
    }
    out.push_back(']');
    return true;
  }
  bool operator()(const PgnCommand::Keywords& c) const {
    if (c.keywords.empty()) return false;
    out += "[%keyword ";
    for (size_t i = 0; i < c.keywords.size(); ++i) {
      if (i) out.push_back(',');
      out += c.keywords[i];
    }
    out.push_back(']');
    return true;
  }
  bool operator()(const PgnCommand::Text& c) const {
    if (c.text.empty()) return false;
    out += c.text;
    return true;
  }
};

}  // namespace

std::optional<std::string> command_text(const PgnCommand& command) {
  std::string out;
  if (!std::visit(TextWriter{out}, command.value)) return std::nullopt;
  return out;
}

// The span is advanced before the text is tested, so silent commands are consumed too and a
// repeated call goes on with the next command.
std::optional<std::string> next_command_text(std::span<const PgnCommand>& rest) {
  while (!rest.empty()) {
    std::optional<std::string> text = command_text(rest.front());
    rest = rest.subspan(1);
    if (text) return text;
  }
  return std::nullopt;
}

std::string render_commands(std::span<const PgnCommand> commands) {
  std::vector<std::string> texts;
  texts.reserve(4);
  while (auto text = next_command_text(commands)) texts.push_back(std::move(*text));
  // Counts one separator for each text, one more than is written, so the joined string fits the
  // reserved space.
  size_t total = 0;
  for (const auto& t : texts) total += t.size() + 1;
  std::string out;
  out.reserve(total);
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i) out.push_back(' ');
    out += texts[i];
  }
  return out;
}

std::string blank_control_chars(std::string text) {
  if (!has_control_char(text)) return text;
  std::string out;
  blank_into(text, out);
  return out;
}

// The result views `text` or `scratch`, so it holds only until either is changed; `text` must not
// view `scratch`.
std::string_view blank_control_chars(std::string_view text, std::string& scratch) {
  if (!has_control_char(text)) return text;
  blank_into(text, scratch);
  return scratch;
}

std::string escape_command_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  append_escaped(out, value);
  return out;
}

void push_command_attr(std::string& command, std::string_view key, std::string_view value) {
  if (value.empty()) return;
  command.push_back(' ');
  command += key;
  command += "=\"";
  append_escaped(command, value);
  command.push_back('"');
}

std::string close_command(std::string command, std::string_view text) {
  command.push_back(' ');
  command += text;
  command.push_back(']');
  return command;
}

std::string format_pgn_date(uint32_t date) {
  std::string out;
  if (date == 0) return out;
  const uint32_t year = date / 10000;
  const uint32_t month = (date / 100) % 100;
  const uint32_t day = date % 100;
  append_padded(out, year, 4);
  out.push_back('.');
  if (month == 0) out += "??"; else append_padded(out, month, 2);
  out.push_back('.');
  if (day == 0) out += "??"; else append_padded(out, day, 2);
  return out;
}

std::optional<std::string> push_fen_and_line(std::string& command,
                                             const std::optional<std::string>& fen,
                                             std::span<const std::string> moves,
                                             std::string_view trailing) {
  // An absent FEN becomes an empty value, for which no attribute is written. The attribute is
  // added before the position and moves are checked, so `command` keeps it even when nothing is
  // returned.
  push_command_attr(command, "fen", fen.value_or(""));
  if (!fen) return uci_line_to_san(chess::Board::startpos(), moves, trailing);
  const std::optional<chess::Board> board =
      chess::Board::from_fen(*fen, chess::CastlingMode::kChess960).board;
  if (!board) return std::nullopt;
  return uci_line_to_san(*board, moves, trailing);
}

std::optional<std::string> uci_line_to_san(const chess::Board& start,
                                           std::span<const std::string> moves,
                                           std::string_view trailing) {
  using chess::Square;
  // Reads two characters from index `i`, so the caller must have checked the length; the test for
  // four characters in the loop does that for both squares.
  const auto square_at = [](std::string_view t, size_t i) -> Square {
    if (t[i] < 'a' || t[i] > 'h' || t[i + 1] < '1' || t[i + 1] > '8') return chess::kNoSquare;
    return chess::make_square(t[i] - 'a', t[i + 1] - '1');
  };

  chess::Board board = start;
  std::string line;
  bool first = true;
  for (const std::string& text : moves) {
    if (text.size() < 4) return std::nullopt;
    chess::Move m{square_at(text, 0), square_at(text, 2), chess::kNoKind};
    if (m.from == chess::kNoSquare || m.to == chess::kNoSquare) return std::nullopt;
    if (text.size() >= 5) {
      switch (text[4]) {
        case 'q': m.promo = chess::kQueen; break;
        case 'r': m.promo = chess::kRook; break;
        case 'b': m.promo = chess::kBishop; break;
        case 'n': m.promo = chess::kKnight; break;
        // Another fifth character leaves the move without a promotion, and the legality test below
        // decides.
        default: break;
      }
    }

    const chess::Color side = board.side_to_move();
    const int span = chess::file_of(m.to) - chess::file_of(m.from);
    // The board takes castling as the king moving onto its own rook's square, so a king step of
    // two files is rewritten: e1g1 with the rook on h1 becomes e1 to h1. Without a castling right
    // on that wing the move stays as read and is left to the legality test.
    if (board.piece_at(m.from).kind == chess::kKing && (span == 2 || span == -2)) {
      const chess::Wing wing = span > 0 ? chess::Wing::kH : chess::Wing::kA;
      const uint8_t rook_file = board.castle_file(side, wing);
      if (rook_file != chess::kNoFile) {
        m = chess::Move{m.from, chess::make_square(rook_file, chess::rank_of(m.from)),
                        chess::kNoKind};
      }
    }

    if (!line.empty()) line.push_back(' ');
    if (side == chess::kWhite) {
      append_int(line, board.fullmove_number());
      // Black's move gets a number only when it opens the line: "1.e4 e5 2.Nf3", but "5...Nf6"
      // from a position with Black to move.
      line.push_back('.');
    } else if (first) {
      append_int(line, board.fullmove_number());
      line += "...";
    }
    first = false;

    if (!board.is_legal(m)) return std::nullopt;
    // The SAN is written from the position before the move, while check and mate show only after
    // it, so both boards are needed.
    const chess::Board before = board;
    board.play(m);
    MoveStatus status = MoveStatus::kNone;
    if (board.in_check()) status = board.has_legal_move() ? MoveStatus::kCheck : MoveStatus::kMate;
    if (!move_to_san(before, m, status, line)) return std::nullopt;
  }
  // Without moves the trailing text stands alone, with no space before it.
  if (line.empty()) return std::string(trailing);
  line.push_back(' ');
  line += trailing;
  return line;
}

std::string collapse_line_breaks(std::string text) {
  if (!has_line_break(text)) return text;
  std::string out;
  collapse_into(text, out);
  return out;
}

// As with blank_control_chars, the result views `text` or `scratch`, and `text` must not view
// `scratch`.
std::string_view collapse_line_breaks(std::string_view text, std::string& scratch) {
  if (!has_line_break(text)) return text;
  collapse_into(text, scratch);
  return scratch;
}

}  // namespace tavrik
