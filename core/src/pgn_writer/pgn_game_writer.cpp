/*
 * Joins the parts of one exported game: the movetext is built first in a scratch buffer, then the
 * tags, the trimmed movetext and the result token go into the returned text.
 */
#include "pgn_writer/pgn_game_writer.h"

#include "notation/fen_lenient.h"
#include "pgn_writer/movetext_writer.h"
#include "pgn_writer/tag_section.h"
#include "pgn_writer/unicode_space.h"

namespace tavrik {

FormattedGame format_pgn_game(const ExportGame& game, PgnWriteScratch& scratch) {
  chess::Board start = chess::Board::startpos();
  if (game.starting_fen) {
    if (auto fen = parse_fen_lenient(*game.starting_fen)) start = fen->board;
  }

  std::string& movetext = scratch.movetext;
  movetext.clear();
  size_t index = 0;
  int32_t next_move_id = 0;
  // Runs before any tag is written, so a game whose moves cannot be replayed returns the reason
  // alone.
  if (Status written = write_movetext(start, game.moves, index, next_move_id, game.annotations,
                                      movetext, scratch.lines);
      !written.is_ok()) {
    return FormattedGame{true, written.message()};
  }
  // `body` points into scratch.movetext, so that buffer must stay unchanged until the append
  // below; the tag section works in a different one.
  std::string_view body = movetext;
  while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
  body = trim_unicode_space(body);

  FormattedGame formatted;
  std::string& out = formatted.text;
  out.reserve(body.size() + 256);
  write_tag_section(game, out, scratch.tag_value);
  out.push_back('\n');
  out.append(body);
  // With no moves or comments the result token stands alone, without a space before it.
  if (!body.empty()) out.push_back(' ');
  out.append(result_text(game.result));
  out.append("\n\n");
  return formatted;
}

FormattedGame format_pgn_game(const ExportGame& game) {
  PgnWriteScratch scratch;
  return format_pgn_game(game, scratch);
}

std::vector<FormattedGame> format_pgn_slice(std::span<const ExportGame> games) {
  std::vector<FormattedGame> out;
  out.reserve(games.size());
  PgnWriteScratch scratch;
  for (const ExportGame& game : games) out.push_back(format_pgn_game(game, scratch));
  return out;
}

}  // namespace tavrik
