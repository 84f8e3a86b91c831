// One ChessBase game record, of either generation, into a GameRow with its annotation rows:
// the moves replayed through GameBuilder with the record's annotations attached, the
// columns and tag pairs filled from the header and the name files, an Issue for every
// damage noticed.
//
// The work comes in two steps so that records can be converted on worker threads and
// handed over in record order: convert_chessbase_record reads one record through the
// source and touches nothing else; fill_source_record makes the result an import record,
// which the import loop numbers, gives its id and stores.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chessbase/source.h"
#include "game/issue.h"
#include "game/record_source.h"
#include "game/records.h"

namespace tavrik::chessbase {

enum class CbGameOutcome : uint8_t {
  skipped,            // the record's data is a guiding text: nothing is counted
  decode_error,       // dropped before it was given an id
  move_encode_error,  // dropped while the moves were replayed; its id is used up
  imported,
};

// A converted record: the issues' game number and the rows' game ids are 0 (the import
// loop fills them in).
struct CbConvertedGame {
  CbGameOutcome outcome = CbGameOutcome::skipped;
  uint32_t offset = 0;      // the record's data offset, saturated
  std::string description;  // describe_game of the record, when there is something to report
  std::string error_text;   // decode_error: what the decoder said
  bool truncated = false;   // imported, and shorter than the index says
  uint64_t moves = 0;       // imported: moves played, variations included
  std::vector<Issue> issues;
  std::vector<std::string> warnings;    // lines for standard error the reader gave (no line feed)
  GameRow row;                          // imported only
  AnnotationRows annotations;           // imported only
};

// Reads and converts record i (of kind game, `header` its game_header) without touching any
// shared state: safe to run for different records on different threads when the source
// allows it, each thread with its own `scratch`.
CbConvertedGame convert_chessbase_record(const ChessbaseSource& source, uint64_t i,
                                         const CbGameHeader& header, GameDecodeScratch& scratch);

// Fills the import record `record` (cleared before) from the converted record, so that the
// loop counts it, numbers it, gives it its id and prints its notices (the reader's
// warnings, then a dropped game's message).
void fill_source_record(CbConvertedGame&& game, SourceRecord& record);

// The message of a dropped game, without its number: "decode error at cbg_offset 120: ...
// [description]" or "move encoding error at cbg_offset ...".
std::string dropped_game_message(const CbConvertedGame& game);

}  // namespace tavrik::chessbase
