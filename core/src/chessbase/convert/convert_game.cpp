/*
 * Converts one game record in a fixed order: decode, look up names, replay the moves with their
 * annotations, then fill the row. A record can leave early as a skipped text, a decode error or a
 * refused move; only a complete replay sets the truncation flag, passes on the decode issues and
 * fills the row. Names and tournament data are read in several places and moved into the row as
 * the last step, so nothing may read them after that. fill_source_record then maps the outcome to
 * a record kind and moves the results over.
 */
#include "chessbase/convert/convert_game.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "chessbase/convert/game_issues.h"
#include "chessbase/convert/game_tags.h"
#include "chessbase/convert/row_fields.h"
#include "chessbase/game_codes.h"
#include "game/game_builder.h"
#include "notation/pgn_command.h"

namespace tavrik::chessbase {

namespace {

// A guiding text is told from a damaged game only by the start of the decoder's message, so this
// has to match its wording; otherwise such texts would be dropped as decode errors.
constexpr std::string_view kGuidingTextPrefix = "Guiding text";

// Counts the items at depth 0, null moves included. Two moves with a bracketed alternative between
// them give 2, however long the alternative is.
uint32_t main_line_plies(const std::vector<DecodedMove>& moves) {
  uint32_t plies = 0;
  int64_t depth = 0;
  for (const DecodedMove& m : moves) {
    switch (m.tag) {
      case DecodedMoveTag::begin_variation: ++depth; break;
      case DecodedMoveTag::end_variation: --depth; break;
      default:
        if (depth == 0) ++plies;
    }
  }
  return plies;
}

// A recorded count of 0 or 255 is not compared at all. Otherwise the last move may lack Black's
// reply, and a game that Black starts also lacks White's half of the first move: 40 recorded moves
// need at least 79 plies from a White start and 78 from a Black one.
bool is_truncated(uint32_t plies, uint8_t recorded_moves, const chess::Board& start) {
  if (recorded_moves == 0 || recorded_moves == 255) return false;
  const int64_t full = 2 * int64_t{recorded_moves};
  const int64_t least = start.side_to_move() == chess::kWhite ? full - 1 : full - 2;
  return int64_t{plies} < least;
}

// The comment after a move: its texts, then its commands. A view of the model's text, or of
// `scratch` when the two had to be joined.
std::optional<std::string_view> move_comment(const MoveAnnotation& entry, std::string& scratch) {
  // An empty text counts as no text, so it neither produces an annotation nor puts a leading space
  // before the commands.
  const bool has_text = entry.comment && !entry.comment->empty();
  std::string commands = entry.commands.empty() ? std::string() : render_commands(entry.commands);
  if (commands.empty()) {
    if (has_text) return std::string_view(*entry.comment);
    return std::nullopt;
  }
  if (has_text) {
    scratch.assign(*entry.comment);
    scratch += ' ';
    scratch += commands;
  } else {
    scratch = std::move(commands);
  }
  // This view holds only until scratch is next written, so the caller has to use it before asking
  // for the next move's comment.
  return std::string_view(scratch);
}

using NagList = std::optional<std::span<const uint8_t>>;

// The move's own NAGs, then those waiting from the start of the game that it lacks; the
// waiting ones are used up. A view of the model's list, or of `scratch` when merged.
NagList move_nags(const MoveAnnotation* entry, NagList& pending, std::vector<uint8_t>& scratch) {
  // With own NAGs 1 and 14 and waiting NAGs 14 and 36, the result is 1, 14, 36: the move's own
  // come first and a repeated one is left out.
  NagList nags;
  if (entry && entry->nags) {
    const std::vector<uint8_t>& own = *entry->nags;
    if (pending) {
      scratch.assign(own.begin(), own.end());
      for (uint8_t n : *pending)
        if (std::find(own.begin(), own.end(), n) == own.end()) scratch.push_back(n);
      nags = std::span<const uint8_t>(scratch);
    } else {
      nags = std::span<const uint8_t>(own);
    }
  } else {
    nags = pending;
  }
  // Cleared even when nothing was waiting or the move has no entry, so the starting NAGs reach the
  // first move item of the game and no later one.
  pending.reset();
  return nags;
}

// The annotations of the moves looked up in move order: the keys mostly rise with the
// moves, so the entry after the last one found is tried before a search.
class AnnotationCursor {
 public:
  // Relies on the map iterating in rising key order, and on the map outliving the cursor, which
  // keeps a reference and an iterator into it.
  explicit AnnotationCursor(const FlatKeyMap<MoveAnnotation>& map)
      : map_(map), next_(map.begin()) {}

  const MoveAnnotation* find(AnnotationKey key) {
    if (next_ != map_.end() && next_->first == key) return &(next_++)->second;
    // A key lying strictly between the last entry passed and the next one cannot be in the map, so
    // no search is needed. With the cursor between keys 3 and 7, key 5 is refused at once, while 2
    // or 9 goes on to the search.
    const bool below_next = next_ == map_.end() || key < next_->first;
    const bool above_last = next_ == map_.begin() || std::prev(next_)->first < key;
    if (below_next && above_last) return nullptr;
    const auto it = map_.find(key);
    if (it == map_.end()) return nullptr;
    // After a jump the cursor continues from the entry found, so the moves that follow take the
    // quick path again. A failed search leaves it where it was.
    next_ = std::next(it);
    return &it->second;
  }

 private:
  const FlatKeyMap<MoveAnnotation>& map_;
  FlatKeyMap<MoveAnnotation>::const_iterator next_;
};

// Replays the moves with their annotations. False when the builder refuses a move.
bool replay(GameBuilder& builder, const DecodedGame& decoded, const GameAnnotations* annotations,
            uint64_t& moves) {
  NagList pending_nags;
  if (annotations) {
    // Key 0 holds what belongs to the game before its first move. Its texts and commands all
    // become starting comments, in this order, while its NAGs have to wait for a move to carry
    // them.
    const auto start = annotations->by_move.find(0);
    if (start != annotations->by_move.end()) {
      const MoveAnnotation& a = start->second;
      if (a.starting_comment) builder.add_starting_comment(*a.starting_comment);
      if (a.comment) builder.add_starting_comment(*a.comment);
      if (!a.commands.empty()) builder.add_starting_comment(render_commands(a.commands));
      if (a.nags) pending_nags = std::span<const uint8_t>(*a.nags);
    }
  }
  std::string comment_scratch;
  std::vector<uint8_t> nag_scratch;
  std::optional<AnnotationCursor> cursor;
  if (annotations) cursor.emplace(annotations->by_move);
  for (const DecodedMove& m : decoded.moves) {
    switch (m.tag) {
      case DecodedMoveTag::begin_variation: builder.begin_variation(); continue;
      case DecodedMoveTag::end_variation: builder.end_variation(); continue;
      default: break;
    }
    const MoveAnnotation* entry = cursor ? cursor->find(m.annotation_key) : nullptr;
    // Has to come before the move is played, whereas the comment and NAGs below come after it,
    // because set_annotation names no move and works on the one just played.
    if (entry && entry->starting_comment) builder.add_starting_comment(*entry->starting_comment);
    if (m.tag == DecodedMoveTag::move) {
      // A refused move ends the replay with the builder half filled; the caller then drops the
      // game and never finishes that builder.
      if (!builder.play_move(m.board_move()).is_ok()) return false;
      // Counts moves inside variations too but not null moves, so this total differs from
      // main_line_plies, which does the opposite on both.
      ++moves;
    } else {
      builder.play_null_move();
    }
    const std::optional<std::string_view> comment =
        entry ? move_comment(*entry, comment_scratch) : std::nullopt;
    const NagList nags = move_nags(entry, pending_nags, nag_scratch);
    if (comment || nags) builder.set_annotation(comment, std::nullopt, nags);
  }
  return true;
}

// Takes its strings by moving them, so the tags and the description must be made before this call.
// An Elo of 0 in the header leaves the column unset.
void fill_row(GameRow& row, const CbGameHeader& header, const ChessbaseNames& names,
              TournamentInfo&& tournament, std::optional<std::string>&& white,
              std::optional<std::string>&& black, const std::optional<GameAnnotations>& annotations,
              BuiltGame&& built) {
  row.event = std::move(tournament.title);
  row.site = std::move(tournament.place);
  row.date = header.date;
  row.round = round_text(header.round, header.subround);
  row.white = std::move(white);
  row.black = std::move(black);
  row.result = chessbase_result(header.result, built.last_status);
  if (header.white_elo != 0) row.white_elo = header.white_elo;
  if (header.black_elo != 0) row.black_elo = header.black_elo;
  row.eco = format_eco_code(header.eco);
  if (header.annotator) {
    if (const std::optional<std::string> name = names.annotator(*header.annotator))
      row.annotator = annotator_text(*name);
  }
  if (annotations) row.time_control = annotations->time_control;
  // Must run while the built game is still whole, since the next line moves the move tree out of
  // it.
  copy_built_summary(built, row);
  row.move_tree = std::move(built.moves);
  row.created_at = header.created_at;
  row.updated_at = header.updated_at;
}

}  // namespace

CbConvertedGame convert_chessbase_record(const ChessbaseSource& source, uint64_t i,
                                         const CbGameHeader& header, GameDecodeScratch& scratch) {
  CbConvertedGame out;
  out.offset = saturated_offset(header.data_offset);
  const ChessbaseNames& names = source.names();

  Result<DecodedGame> decoded = source.decode_game(i, scratch);
  if (!decoded && decoded.status().message().starts_with(kGuidingTextPrefix)) {
    out.outcome = CbGameOutcome::skipped;
    return out;
  }

  // Looked up before the decode result is checked, because a dropped game is described by its
  // names as well.
  std::optional<std::string> white = names.player(header.white);
  std::optional<std::string> black = names.player(header.black);
  TournamentInfo tournament = names.tournament(header.tournament);
  // Only games with something to report need their description.
  const auto describe = [&] {
    out.description = describe_game(white.value_or(""), black.value_or(""),
                                    tournament.title.value_or(""), header.date);
  };

  if (!decoded) {
    // The description has to be set first, as the issue record below is built from it. The same
    // holds for the replay failure further down.
    describe();
    out.outcome = CbGameOutcome::decode_error;
    out.error_text = decoded.status().message();
    out.issues.push_back(dropped_issue_record(0, "decode", out.offset, out.error_text, out.description));
    return out;
  }

  // Whether the game is short, and its damage, count only once the replay has succeeded:
  // a game dropped there is only a drop.
  const uint32_t plies = main_line_plies(decoded->moves);
  const bool truncated = is_truncated(plies, header.recorded_moves, decoded->start);

  const std::optional<GameAnnotations> annotations = source.read_game_annotations(i, out.warnings);
  // The replay gets no annotations when none belong to a move, but the tags and the time control
  // still read the full set below.
  const GameAnnotations* with_moves =
      annotations && !annotations->by_move.empty() ? &*annotations : nullptr;

  GameBuilder builder(decoded->start);
  uint64_t moves = 0;
  if (!replay(builder, *decoded, with_moves, moves)) {
    describe();
    out.outcome = CbGameOutcome::move_encode_error;
    out.issues.push_back(
        dropped_issue_record(0, "move_encode", out.offset, "move encoding failed", out.description));
    return out;
  }

  out.outcome = CbGameOutcome::imported;
  out.truncated = truncated;
  out.moves = moves;
  if (truncated || !decoded->issues.empty()) describe();
  // A game with decode issues reports those alone, even when it is also short; the ply_short
  // record is only for a short game that decoded without issues.
  if (!decoded->issues.empty()) {
    out.issues.reserve(decoded->issues.size());
    for (const DecodeIssue& issue : decoded->issues) {
      out.issues.push_back(decode_issue_record(0, out.offset, out.description, issue));
      if (!truncated) out.issues.back().action = "slack";
    }
  } else if (truncated) {
    out.issues.push_back(
        ply_short_issue_record(0, out.offset, out.description, plies, header.recorded_moves));
  }

  // The column stays unset for the standard start position, so a row without it means the normal
  // start.
  if (decoded->start != chess::Board::startpos()) out.row.starting_fen = decoded->start.fen();
  TagPairs tags = chessbase_game_tags(names, header, tournament, annotations ? &*annotations : nullptr);
  if (!tags.empty()) out.row.headers = std::move(tags);

  BuiltGame built = std::move(builder).finish();
  // Taken out here because the row has no place for them and the rest of the built game is given
  // away in the next call.
  out.annotations = std::move(built.annotations);
  fill_row(out.row, header, names, std::move(tournament), std::move(white), std::move(black),
           annotations, std::move(built));
  return out;
}

// Meant for the two dropped outcomes only: whatever is not a decode error gets the move encoding
// text.
std::string dropped_game_message(const CbConvertedGame& game) {
  std::string line;
  if (game.outcome == CbGameOutcome::decode_error) {
    line = "decode error at cbg_offset " + std::to_string(game.offset) + ": " + game.error_text;
  } else {
    line = "move encoding error at cbg_offset " + std::to_string(game.offset);
  }
  line += " [" + game.description + "]";
  return line;
}

void fill_source_record(CbConvertedGame&& game, SourceRecord& record) {
  switch (game.outcome) {
    // Returns before the notices and issues are handed over, so a skipped text leaves no trace but
    // its kind.
    case CbGameOutcome::skipped: record.kind = RecordKind::nothing; return;
    case CbGameOutcome::decode_error: record.kind = RecordKind::dropped; break;
    case CbGameOutcome::move_encode_error: record.kind = RecordKind::dropped_keeping_id; break;
    case CbGameOutcome::imported:
      record.kind = game.truncated ? RecordKind::truncated_game : RecordKind::game;
      record.moves = game.moves;
      record.row = std::move(game.row);
      record.annotations = std::move(game.annotations);
      break;
  }
  for (std::string& warning : game.warnings)
    record.notices.push_back({RecordNotice::Kind::warning, std::move(warning)});
  // Builds the message from the description and error text, which the moves above leave untouched
  // in a dropped game.
  if (is_dropped(record.kind))
    record.notices.push_back({RecordNotice::Kind::game, dropped_game_message(game)});
  record.issues = std::move(game.issues);
}

}  // namespace tavrik::chessbase
