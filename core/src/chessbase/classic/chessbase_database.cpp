/*
 * Joins the parts of a classic database behind one interface, addressing everything by index
 * record number. Each call reads the index record afresh and follows its offsets into the move or
 * annotation file, so the object keeps no per-game state. Header calls also merge in the extension
 * record of the same number.
 */
#include "chessbase/classic/chessbase_database.h"

#include <string>

#include "chessbase/classic/cba_annotations.h"
#include "chessbase/classic/cbg_game.h"
#include "chessbase/classic/cbh_record.h"
#include "chessbase/classic/guiding_text.h"

namespace tavrik::chessbase {

namespace {

Status out_of_range(uint64_t i) {
  return Status::internal_error("record " + std::to_string(i) + " is beyond the index");
}

}  // namespace

ChessbaseDatabase::ChessbaseDatabase(ClassicFiles files, const EntityMaps& names)
    : files_(files), cbj_(open_cbj(files.cbj)), names_(names) {}

uint64_t ChessbaseDatabase::data_limit(uint64_t i) const {
  // The lookup fails when i is the last record, and the move file's length then serves as the
  // limit.
  const std::optional<CbhRecord> next = read_cbh_record(files_.cbh, i + 1);
  return next ? next->cbg_offset : files_.cbg.size();
}

uint64_t ChessbaseDatabase::game_count() const { return cbh_game_count(files_.cbh.size()); }

CbGameHeader ChessbaseDatabase::game_header(uint64_t i) const {
  CbGameHeader h;
  const std::optional<CbhRecord> r = read_cbh_record(files_.cbh, i);
  // A number beyond the index yields a default header here, whereas decode_game and text_record
  // return an error.
  if (!r) return h;
  // The kind comes from two files: zero index flags mean empty, otherwise the top bit of the first
  // byte at the data offset in the move file marks a text. An offset outside that file is not read
  // and counts as a game.
  if (r->flags == 0) {
    h.kind = CbRecordKind::empty;
  } else if (r->cbg_offset < files_.cbg.size() && (files_.cbg[r->cbg_offset] & 0x80)) {
    h.kind = CbRecordKind::text;
  } else {
    h.kind = CbRecordKind::game;
  }
  h.data_offset = r->cbg_offset;
  h.white = r->white;
  h.black = r->black;
  h.tournament = h.kind == CbRecordKind::text ? r->text_tournament : r->tournament;
  // Annotator number 0 means none and leaves the field absent; the other entity numbers are passed
  // on even when 0.
  if (r->annotator != 0) h.annotator = r->annotator;
  h.source = r->source;
  h.date = r->date;
  h.white_elo = r->white_elo;
  h.black_elo = r->black_elo;
  h.eco = r->eco;
  h.medals = r->medals;
  h.result = r->result;
  h.round = r->round;
  h.subround = r->subround;
  h.recorded_moves = r->recorded_moves;

  const CbjRecord x = read_cbj_record(cbj_, i);
  h.white_team = x.white_team;
  h.black_team = x.black_team;
  h.game_id = x.game_id;
  h.created_at = x.created_at;
  h.updated_at = x.updated_at;
  return h;
}

Result<DecodedGame> ChessbaseDatabase::decode_game(uint64_t i, GameDecodeScratch&) const {
  const std::optional<CbhRecord> r = read_cbh_record(files_.cbh, i);
  if (!r) return out_of_range(i);
  // The record kind is not checked here, so a caller should consult game_header first to choose
  // between this and text_record.
  return decode_cbg_game(files_.cbg, r->cbg_offset, data_limit(i));
}

std::optional<GameAnnotations> ChessbaseDatabase::game_annotations(uint64_t i) const {
  const std::optional<CbhRecord> r = read_cbh_record(files_.cbh, i);
  if (!r) return std::nullopt;
  return cba_game_annotations(files_.cba, r->cba_offset);
}

Result<TextRecord> ChessbaseDatabase::text_record(uint64_t i) const {
  const std::optional<CbhRecord> r = read_cbh_record(files_.cbh, i);
  if (!r) return out_of_range(i);
  return cbh_text_record(files_.cbg, r->cbg_offset, data_limit(i));
}

}  // namespace tavrik::chessbase
