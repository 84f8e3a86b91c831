/*
 * Turns one index entry into a finished record. The extra tags are read first, then a flags byte
 * and an optional start position, then the moves; the row is filled only after the whole move walk
 * has succeeded. The tags stay in the shared scratch from the first step until the row takes them
 * at the end. The annotation buffer is moved into the builder and has to be moved back on both the
 * failure and the success path, because it also carries the rows gathered earlier.
 */
#include "scid/process_scid_game.h"

#include <algorithm>
#include <string_view>

#include "game/game_builder.h"
#include "notation/fen_lenient.h"
#include "scid/scid_extra_tags.h"
#include "scid/scid_game_row.h"
#include "scid/scid_move_walk.h"

namespace tavrik {

namespace {

// An id past the end of the list gives an absent field instead of failing the game.
std::optional<std::string> name_field(const std::vector<std::string>& list, uint32_t id) {
  if (id >= list.size()) return std::nullopt;
  return scid_text_field(list[id]);
}

std::optional<std::string> tag_field(const std::vector<ScidTag>& tags, std::string_view name) {
  const std::string* value = find_extra_tag(tags, name);
  if (value == nullptr) return std::nullopt;
  return scid_text_field(*value);
}

}  // namespace

void process_scid_game(const ScidIndexEntry& entry, const ScidNameBase& names, std::span<const uint8_t> game_file,
                       bool is_scid4, ScidDecodeScratch& scratch, SourceRecord& out) {
  const uint64_t file_length = game_file.size();
  // The offset is tested first so that the subtraction cannot wrap. In a 1000-byte file, offset
  // 990 with length 20 is refused because 20 exceeds the remaining 10.
  if (entry.game_offset > file_length || entry.game_length > file_length - entry.game_offset) {
    out.kind = RecordKind::dropped;
    return;
  }
  const std::span<const uint8_t> record = game_file.subspan(entry.game_offset, entry.game_length);

  size_t pos = read_scid_extra_tags(record, is_scid4, scratch.tags);

  chess::Board start = chess::Board::startpos();
  std::optional<std::string> starting_fen;
  PieceLists lists;
  // Starts at the record's end, so a record that stops after its tags yields an empty move span.
  size_t moves_begin = record.size();
  bool from_fen = false;
  if (pos < record.size()) {
    const uint8_t flags = record[pos++];
    moves_begin = pos;
    // Bit 0 announces a start position as text ended by a 0 byte or by the end of the record.
    if (flags & 1) {
      size_t end = pos;
      while (end < record.size() && record[end] != 0) ++end;
      const std::string_view fen(reinterpret_cast<const char*>(record.data() + pos), end - pos);
      std::optional<LenientFen> parsed = parse_fen_lenient(fen);
      if (!parsed) {
        out.kind = RecordKind::dropped;
        return;
      }
      start = parsed->board;
      starting_fen = std::move(parsed->text);
      from_fen = true;
      // Steps over the closing 0 byte only if there is one; otherwise the moves begin, empty, at
      // the record's end.
      moves_begin = end < record.size() ? end + 1 : end;
    }
  }
  // Move bytes name pieces by slot, so the slot order must be the one that belongs to this kind of
  // start.
  if (from_fen) {
    lists.side[chess::kWhite] = build_piece_list(start, chess::kWhite);
    lists.side[chess::kBlack] = build_piece_list(start, chess::kBlack);
  } else {
    lists.side[chess::kWhite] = start_piece_list(chess::kWhite);
    lists.side[chess::kBlack] = start_piece_list(chess::kBlack);
  }

  GameBuilder builder(start, std::move(out.row.move_tree), std::move(out.annotations));
  const std::span<const uint8_t> moves = record.subspan(moves_begin);
  find_scid_comments(moves, scratch);
  if (!walk_scid_moves(moves, lists, builder, scratch, out.moves)) {
    BuiltGame failed = std::move(builder).finish();
    out.annotations = std::move(failed.annotations);
    // Cuts off just the rows this game added: with 40 rows held before and 3 added, 40 remain.
    out.annotations.truncate(failed.first_annotation);
    out.kind = RecordKind::dropped_keeping_id;
    return;
  }
  BuiltGame built = std::move(builder).finish();

  out.kind = RecordKind::game;
  GameRow& row = out.row;
  row.white = name_field(names.players, entry.white);
  row.black = name_field(names.players, entry.black);
  row.event = name_field(names.events, entry.event);
  row.site = name_field(names.sites, entry.site);
  row.round = name_field(names.rounds, entry.round);
  row.date = scid_date(entry.date);
  if (entry.white_elo != 0) row.white_elo = entry.white_elo;
  if (entry.black_elo != 0) row.black_elo = entry.black_elo;
  row.eco = scid_eco_text(entry.eco);
  row.result = scid_result(entry.result, built.last_status);
  row.annotator = tag_field(scratch.tags, "Annotator");
  row.time_control = tag_field(scratch.tags, "TimeControl");
  // Reads the built game, so it comes before the moves and annotations are moved out of it.
  copy_built_summary(built, row);
  row.starting_fen = std::move(starting_fen);
  row.move_tree = std::move(built.moves);
  row.headers = scid_headers(entry, is_scid4, scratch.tags);
  out.annotations = std::move(built.annotations);
}

}  // namespace tavrik
