/*
 * Serves games, annotations and guiding texts by looking up fixed offsets in the index record of
 * number i. The constructor derives the record size and the game count from the index; each later
 * call tests i against that count before record() turns it into a pointer. Byte 8 of a record
 * leads to a frame in the game data, byte 16 of a game's record to its annotations, and the frame
 * then goes to a free function for decoding. Reads change no member.
 */
#include "chessbase/twocb/twocb_database.h"

#include <string>

#include "chessbase/twocb/annotations.h"
#include "chessbase/twocb/game_stream.h"
#include "chessbase/twocb/index_file.h"
#include "base/byte_reader.h"
#include "chessbase/twocb/record_frame.h"
#include "chessbase/twocb/text_record.h"

namespace tavrik::chessbase {

using namespace bytes;

namespace {

constexpr uint8_t kGameRecord = 1;
constexpr uint8_t kTextRecord = 3;

Status out_of_range(uint64_t i) {
  return Status::internal_error("2CB record " + std::to_string(i) + " is beyond the index");
}

std::optional<uint32_t> below_2_32(uint64_t v) {
  if (v > 0xFFFFFFFFULL) return std::nullopt;
  return static_cast<uint32_t>(v);
}

}  // namespace

// The initialisers run in the order the members are declared, so record_size_ must stay declared
// ahead of count_, which is computed from it.
TwoCbDatabase::TwoCbDatabase(const TwoCbFiles& files)
    : files_(files),
      record_size_(twocb_record_size(files.index)),
      count_(twocb_game_count(files.index.size(), record_size_)),
      lid_(files.names) {}

// Skips one record size at the front of the index: with a size of 200, i = 0 starts at byte 200
// and i = 2 at byte 600. There is no bound check here.
const uint8_t* TwoCbDatabase::record(uint64_t i) const {
  return files_.index.data() + (i + 1) * record_size_;
}

CbGameHeader TwoCbDatabase::game_header(uint64_t i) const {
  CbGameHeader h;
  if (i >= count_) return h;  // no caller asks; an empty slot is the harmless answer
  const uint8_t* p = record(i);
  h.data_offset = le64(p + 8);
  switch (p[0]) {
    case kGameRecord: h.kind = CbRecordKind::game; break;
    case kTextRecord: h.kind = CbRecordKind::text; break;
    default: h.kind = CbRecordKind::empty; break;
  }
  // The layout depends on the kind: the tournament sits at byte 16 of a text record but at byte 40
  // of a game record, so texts return before the game fields are read.
  if (h.kind == CbRecordKind::text) {
    h.tournament = saturated_offset(le64(p + 16));
    return h;
  }
  if (h.kind != CbRecordKind::game) return h;
  h.white = saturated_offset(le64(p + 24));
  h.black = saturated_offset(le64(p + 32));
  h.tournament = saturated_offset(le64(p + 40));
  const uint64_t annotator = le64(p + 48);
  // Zero or a value wider than 32 bits leaves the field at its default, whereas below_2_32 passes
  // zero on as a value.
  if (annotator >= 1 && annotator <= 0xFFFFFFFFULL) h.annotator = static_cast<uint32_t>(annotator);
  h.source = below_2_32(le64(p + 56));
  h.white_team = below_2_32(le64(p + 64));
  h.black_team = below_2_32(le64(p + 72));
  h.result = p[88];
  h.round = p[90];
  h.subround = p[92];
  h.white_elo = le16(p + 96);
  h.black_elo = le16(p + 112);
  h.eco = le16(p + 128);
  h.medals = le16(p + 130);
  h.recorded_moves = p[138];
  const uint64_t id = le64(p + 152);
  if (id != 0) h.game_id = id;
  h.created_at = twocb_created_at(id);
  h.updated_at = twocb_updated_at(le64(p + 160));
  h.date = twocb_packed_date(le32(p + 188));
  return h;
}

Result<DecodedGame> TwoCbDatabase::decode_game(uint64_t i, GameDecodeScratch& scratch) const {
  if (i >= count_) return out_of_range(i);
  const Result<std::span<const uint8_t>> frame = read_framed_record(files_.games, le64(record(i) + 8));
  if (!frame) return frame.status();
  return twocb_decode_game(*frame, scratch);
}

std::optional<GameAnnotations> TwoCbDatabase::game_annotations(uint64_t i) const {
  std::vector<std::string> dropped;
  return read_game_annotations(i, dropped);
}

std::optional<GameAnnotations> TwoCbDatabase::read_game_annotations(
    uint64_t i, std::vector<std::string>& warnings) const {
  if (i >= count_) return std::nullopt;
  TwoCbAnnotationRead read = twocb_read_annotations(files_.annotations, le64(record(i) + 16));
  // A warning does not end the read: whatever annotations came with it are still returned.
  if (read.warning) warnings.push_back(std::move(*read.warning));
  return std::move(read.annotations);
}

Result<TextRecord> TwoCbDatabase::text_record(uint64_t i) const {
  if (i >= count_) return out_of_range(i);
  const uint8_t* p = record(i);
  const Result<std::span<const uint8_t>> frame = read_framed_record(files_.games, le64(p + 8));
  if (!frame) return frame.status();
  std::vector<TextTitle> titles;
  const uint64_t title = le64(p + 40);
  // A title number above 32 bits is not cut down, which could name another title; the text is then
  // read with no titles.
  if (p[0] == kTextRecord && title <= 0xFFFFFFFFULL) titles = lid_text_titles(lid_, static_cast<uint32_t>(title));
  return twocb_text_record(*frame, titles);
}

}  // namespace tavrik::chessbase
