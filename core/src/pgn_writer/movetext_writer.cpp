/*
 * Walks the flat list of move codes once and appends the text as it goes. Each pass of the main
 * loop does one thing: it opens a variation, closes a line or writes a move. The list holds no
 * node ids. They are counted while moves and line ends go by, so one that failed to take an id
 * would shift the annotations of all later nodes.
 */
#include "pgn_writer/movetext_writer.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "notation/san_writer.h"
#include "pgn_writer/repair_braces.h"

namespace tavrik {
namespace {

void append_number(std::string& out, uint64_t value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void space_if_needed(std::string& out) {
  if (!out.empty() && out.back() != ' ' && out.back() != '(') out.push_back(' ');
}

void open_variation(std::string& out) {
  space_if_needed(out);
  out.push_back('(');
}

void close_variation(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out.push_back(')');
}

void append_nags(const ExportAnnotation& a, std::string& out) {
  for (uint8_t nag : a.nags) {
    out.append(" $");
    append_number(out, nag);
  }
}

// Writes « {comment}» when the repaired comment is not empty; returns whether it did.
bool append_comment(const std::optional<std::string>& comment, std::string& out) {
  if (!comment) return false;
  const std::string text = repair_braces(*comment);
  if (text.empty()) return false;
  out.append(" {");
  out.append(text);
  out.push_back('}');
  return true;
}

std::string skip_reason(size_t position, MoveCode code, const chess::Board& board) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%#06x", static_cast<unsigned>(code));
  if (code == 0) std::snprintf(hex, sizeof hex, "0x0000");  // "%#x" drops the prefix for zero
  std::string reason = "move ";
  append_number(reason, position);
  reason.append(" (");
  reason.append(hex);
  reason.append(") cannot be played from ");
  reason.append(board.fen());
  return reason;
}

}  // namespace

void write_end_annotation(int32_t move_id, const ExportAnnotations& annotations, std::string& out) {
  const ExportAnnotation* a = annotations.find(move_id);
  if (!a) return;
  append_nags(*a, out);
  append_comment(a->comment, out);
}

Status write_movetext(const chess::Board& start, const std::vector<MoveCode>& moves, size_t& index,
                      int32_t& next_move_id, const ExportAnnotations& annotations, std::string& out,
                      std::vector<MovetextLine>& lines) {
  lines.clear();
  lines.push_back(MovetextLine{start, start, start});
  const size_t n = moves.size();

  auto begin_line = [&](const chess::Board& from) {
    const chess::Board copy = from;  // `from` lives in `lines`, which may grow
    open_variation(out);
    lines.push_back(MovetextLine{copy, copy, copy});
  };

  // For e4, start, d4, end, e5 from the usual first position the text is "1. e4 (1. d4) 1... e5".
  // The ids run e4 0, d4 1, the variation's end 2, e5 3, the main line's end 4.
  while (!lines.empty()) {
    MovetextLine& line = lines.back();
    // A variation right after a move replaces that move, so it starts from the position before it.
    // The flag stays set meanwhile, so a second variation in a row starts from the same position.
    if (line.after_move && index < n && moves[index] == VARIATION_START_CODE) {
      ++index;
      // This may move the stack's storage, so `line` must not be used after the call.
      begin_line(line.before);
      continue;
    }
    line.after_move = false;
    const bool at_end = index >= n;
    // Reached only before the line's first move, when there is no move to replace yet.
    if (!at_end && moves[index] == VARIATION_START_CODE) {
      ++index;
      begin_line(line.start);
      continue;
    }
    // The end of the list closes the lines still open, one per pass, and each takes an id as if
    // its end code were there.
    if (at_end || moves[index] == VARIATION_END_CODE) {
      if (!at_end) ++index;
      write_end_annotation(next_move_id++, annotations, out);
      lines.pop_back();
      if (!lines.empty()) {
        close_variation(out);
        lines.back().number_due = true;
      }
      continue;
    }

    const size_t position = index;
    const MoveCode code = moves[index++];
    const ExportAnnotation* a = annotations.find(next_move_id++);
    // Has to happen before the move is played below, which overwrites the position.
    if (index < n && moves[index] == VARIATION_START_CODE) line.before = line.board;

    if (a && a->starting_comment) {
      const std::string text = repair_braces(*a->starting_comment);
      if (!text.empty()) {
        space_if_needed(out);
        out.push_back('{');
        out.append(text);
        out.push_back('}');
        line.number_due = true;
      }
    }
    space_if_needed(out);
    if (line.board.side_to_move() == chess::kWhite) {
      append_number(out, line.board.fullmove_number());
      out.append(". ");
    } else if (line.number_due) {
      append_number(out, line.board.fullmove_number());
      out.append("... ");
    }
    if (code == NULL_MOVE_CODE) {
      out.append("--");
      line.board.play_null();  // refused in check: the position stays
    } else {
      const std::optional<chess::Move> move = decode_move_code(line.board, code);
      if (!move) {
        // Built before the stack is cleared, since `line` and its board live there.
        std::string reason = skip_reason(position, code, line.board);
        lines.clear();
        return Status::input_error(std::move(reason));
      }
      if (!move_to_san(line.board, *move, move_status_of(code), out)) {
        lines.clear();
        throw std::logic_error("move_to_san: no piece on source square");
      }
      line.board.play(*move);
    }
    bool commented = false;
    if (a) {
      append_nags(*a, out);
      commented = append_comment(a->comment, out);
    }
    // After a comment Black's reply repeats the number, as in "1. e4 {best} 1... e5"; NAGs alone
    // do not cause this.
    line.number_due = commented;
    line.after_move = true;
  }
  return Status::ok();
}

}  // namespace tavrik
