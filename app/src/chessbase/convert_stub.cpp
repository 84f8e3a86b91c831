/*
 * Turns one decoded game into a game row plus its annotation rows and adds them to the shared
 * import state. The moves are replayed through a builder, with comments and marks attached as each
 * move is reached, and the finished game then gets its names, date and id. Nothing is appended to
 * the row lists until the whole game has been built, so a game dropped halfway leaves only an
 * issue and an error count.
 */
#include "chessbase/convert_stub.h"

#include <limits>

#include "game/built_game.h"
#include "game/game_builder.h"

namespace tavrik::chessbase {

// Each call leaves in one of four ways: the game is stored, it is dropped with an issue, it is
// passed over as a guiding text, or `ids_exhausted` is set. The last two change neither `games`
// nor `errors`.
void convert_chessbase_game(CbImportState& state, const ChessbaseSource& source, uint64_t i,
                            const CbGameHeader& header) {
  // Position among the games stored or failed so far, used in issues: after 3 stored and 1 failed,
  // this one is 5. It is separate from the game id.
  const uint64_t number = state.games + state.errors + 1;
  Result<DecodedGame> decoded = source.decode_game(i);
  if (!decoded) {
    // Guiding texts are recognised by how the decoder's message begins. Returning before `errors`
    // changes keeps them out of the numbering above.
    if (decoded.status().message().starts_with("Guiding text")) return;
    ++state.errors;
    Issue issue;
    issue.issue_class = "decode";
    issue.action = "dropped";
    issue.message = decoded.status().message();
    issue.game = number;
    issue.offset = saturated_offset(header.data_offset);
    state.issues.push_back(std::move(issue));
    return;
  }
  // The counter is 64 bits wide, so it can step past the largest id without overflow. Id
  // 2147483647 is still handed out; the next call stops here, before the narrowing cast.
  if (state.next_game_id > std::numeric_limits<int32_t>::max()) {
    state.ids_exhausted = true;
    return;
  }
  const int32_t id = static_cast<int32_t>(state.next_game_id++);
  GameBuilder builder(decoded->start);
  const std::optional<GameAnnotations> notes = source.game_annotations(i);
  uint64_t played = 0;
  if (notes) {
    // Key 0 holds notes that belong before the first move, so both of its comments are added as
    // starting comments ahead of the replay.
    if (auto it = notes->by_move.find(0); it != notes->by_move.end()) {
      if (it->second.starting_comment) builder.add_starting_comment(*it->second.starting_comment);
      if (it->second.comment) builder.add_starting_comment(*it->second.comment);
    }
  }
  for (const DecodedMove& m : decoded->moves) {
    const MoveAnnotation* note = nullptr;
    // Variation markers are not plies and get no note; only plies look one up by key.
    if (notes && m.is_ply()) {
      auto it = notes->by_move.find(m.annotation_key);
      if (it != notes->by_move.end()) note = &it->second;
    }
    // This must come before the move is played, because the text belongs in front of it.
    if (note && note->starting_comment) builder.add_starting_comment(*note->starting_comment);
    switch (m.tag) {
      // `continue` goes on with the move loop and skips the annotation step below, while `break`
      // on a played move falls through to it.
      case DecodedMoveTag::begin_variation: builder.begin_variation(); continue;
      case DecodedMoveTag::end_variation: builder.end_variation(); continue;
      case DecodedMoveTag::null_move: builder.play_null_move(); break;
      case DecodedMoveTag::move:
        if (!builder.play_move(m.board_move()).is_ok()) {
          ++state.errors;
          Issue issue;
          issue.issue_class = "move_encode";
          issue.action = "dropped";
          issue.message = "move encoding failed";
          issue.game = number;
          issue.offset = saturated_offset(header.data_offset);
          state.issues.push_back(std::move(issue));
          return;
        }
        // Counts moves inside variations too, but not null moves.
        ++played;
        break;
    }
    if (note && (note->comment || note->nags))
      builder.set_annotation(note->comment, std::nullopt, note->nags);
  }
  // Added only after the whole replay, so a dropped game contributes no moves to the total.
  state.moves += played;
  BuiltGame built = std::move(builder).finish();
  GameRow row;
  row.game_id = id;
  const ChessbaseNames& names = source.names();
  const TournamentInfo t = names.tournament(header.tournament);
  row.event = t.title;
  row.site = t.place;
  row.white = names.player(header.white);
  row.black = names.player(header.black);
  row.date = header.date;
  // Reads `built` while it is still whole; the next line moves the move tree out of it.
  copy_built_summary(built, row);
  row.move_tree = std::move(built.moves);
  for (size_t k = built.first_annotation; k < built.annotations.size(); ++k) {
    AnnotationRow a = std::move(built.annotations[k]);
    a.game_id = id;
    state.annotation_rows.push_back(std::move(a));
  }
  state.game_rows.push_back(std::move(row));
  ++state.games;
}

}  // namespace tavrik::chessbase
