// The one interface every import reader (PGN, SCID, ChessBase) offers the import loop: it
// hands the loop its records in input order, each of one RecordKind: a game with its rows,
// a game left out with why, a text row, or nothing to count. The loop owns everything
// else: game ids and game numbers, --skip and --limit, the counters, batches, progress
// lines, --exit-on-error, the error log, the manifest and the summary. A reader knows nothing of
// the database or of batches.
//
// How a reader plugs in:
//  1. Derive from RecordSource; open the input in a factory handed to run_import (a failure
//     there is returned as the run's status, with nothing printed yet but its message).
//  2. select(skip, limit): a reader that can pass over records without reading them (an
//     index) does so and returns how many; the loop reads and drops the rest of `skip`.
//  3. read(sink): for each record in input order fill one SourceRecord (clear() it first),
//     set its kind, and call sink.take(record); stop when it returns false. Return ok at the end,
//     or the status of an input that failed part way (the run stores what came before and returns
//     it once the summary is printed).
//  4. Records may be filled on other threads; take() is called on one thread, in order.
//  5. progress_rule(), bytes_total() and finish() say how progress lines count, what the
//     summary reports as bytes read, and what issues come after the last record.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "game/annotation_parts.h"
#include "game/issue.h"
#include "game/records.h"

namespace tavrik {

// What a record is to the loop. Every record is one of these; nothing else is counted.
// "Follow-up" is what the loop does after a record: the issues waiting so far go to the
// error log, --exit-on-error stops after a game left out, then the progress line and the
// batch check.
enum class RecordKind : uint8_t {
  // Nothing to count (a text in a game's place), with follow-up: its position still counts
  // for progress by position.
  nothing,
  // A slot holding nothing to count (an empty or unreadable record), without follow-up.
  blank,
  // A game: games + 1, stored under the next game id.
  game,
  // A game stored with moves missing: as `game`, and truncated + 1.
  truncated_game,
  // A game left out: errors + 1, no id.
  dropped,
  // A game left out whose id is used up all the same (it failed after being given one).
  dropped_keeping_id,
  // A text stored as a row under the next game id, counted as a game; without follow-up
  // (its issues wait for the next record that has it).
  text,
  // A text counted as a game but not stored (no folder for texts); without follow-up.
  text_not_stored,
};

// A line for standard error that comes with a record, printed before its issues are
// logged. The loop completes it: a `game` notice is the message of a game left out and is
// printed as "game N: message", N the record's game number.
struct RecordNotice {
  enum class Kind : uint8_t { warning, game };
  Kind kind = Kind::warning;
  std::string message;  // without line break (and, for `game`, without the number)
};

// One record of an input, as a reader fills it for the loop. The loop may move the row,
// the annotation rows and the issues out; the reader clears the record before reuse.
// The loop gives every issue the record's game number (games + errors once the record
// is counted); a reader leaves Issue::game at 0.
struct SourceRecord {
  RecordKind kind = RecordKind::nothing;
  uint64_t moves = 0;          // added to the moves counter
  uint64_t position = 0;       // index of the record in the input, from 0 (progress by position)
  uint64_t bytes_read = 0;     // input bytes read once the record was complete (progress by games)
  GameRow row;                 // the stored kinds; game_id is set by the loop
  AnnotationRows annotations;  // in order; game_id is set by the loop
  // Or the rows built into a store the records of a block share (`annotations` left
  // empty): rows [shared_first, shared_end) of `shared_rows`, which the loop takes without
  // a copy (setting their game_id). Once handed to the loop the store is not changed.
  std::shared_ptr<AnnotationRows> shared_rows;
  size_t shared_first = 0;
  size_t shared_end = 0;
  std::vector<Issue> issues;          // for the error log, in order
  std::vector<RecordNotice> notices;  // for standard error, in order

  // Empty again, keeping the room of its lists.
  void clear() {
    kind = RecordKind::nothing;
    moves = position = bytes_read = 0;
    row = GameRow();
    annotations.clear();
    shared_rows.reset();
    shared_first = shared_end = 0;
    issues.clear();
    notices.clear();
  }
};

// What each kind means to the counters and the database.
constexpr bool counts_as_game(RecordKind k) {
  return k == RecordKind::game || k == RecordKind::truncated_game || k == RecordKind::text ||
         k == RecordKind::text_not_stored;
}
constexpr bool is_dropped(RecordKind k) {
  return k == RecordKind::dropped || k == RecordKind::dropped_keeping_id;
}
constexpr bool is_stored(RecordKind k) {
  return k == RecordKind::game || k == RecordKind::truncated_game || k == RecordKind::text;
}
constexpr bool takes_game_id(RecordKind k) {
  return is_stored(k) || k == RecordKind::dropped_keeping_id;
}
constexpr bool has_follow_up(RecordKind k) {
  return k != RecordKind::blank && k != RecordKind::text && k != RecordKind::text_not_stored;
}

// Runs fill(record) with the block's `store` lent to the cleared record as its
// `annotations`: the reader appends the game's rows after the block's earlier ones (and on
// dropping a game truncates back to them). Those rows then become the record's part of the
// store.
template <typename Fill>
void fill_record_into(const std::shared_ptr<AnnotationRows>& store, SourceRecord& record, Fill&& fill) {
  const size_t first = store->size();
  record.annotations = std::move(*store);
  fill(record);
  *store = std::move(record.annotations);
  record.annotations.clear();
  if (store->size() > first) {
    record.shared_rows = store;
    record.shared_first = first;
    record.shared_end = store->size();
  }
}

// Where a reader hands its records.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // Takes one record in input order. False: stop, no further record is wanted.
  virtual bool take(SourceRecord& record) = 0;
};

// When progress lines come and what they report.
struct ProgressRule {
  enum class Count : uint8_t {
    // After a record that takes the games count past a multiple of the batch size,
    // reporting the record's bytes_read (an input read as a stream).
    games,
    // After every record with follow-up whose position + 1 is a multiple of the batch
    // size, reporting input_bytes × (position + 1) ÷ end_position (an indexed input).
    position,
    // As `position`, with "games" reporting position + 1 instead of the games count.
    position_as_games,
  };
  Count count = Count::games;
  uint64_t input_bytes = 0;   // the position counts only
  uint64_t end_position = 0;  // one past the last position read (the position counts only)
};

class RecordSource {
 public:
  virtual ~RecordSource() = default;

  // Called once before read: the loop wants at most `limit` records after passing over
  // `skip`. Returns how many of the skipped records the reader passes over itself.
  virtual uint64_t select(uint64_t /*skip*/, std::optional<uint64_t> /*limit*/) { return 0; }

  // Hands every record to the sink in input order (see the header comment).
  virtual Status read(RecordSink& sink) = 0;

  virtual ProgressRule progress_rule() const { return {}; }

  // After the last record: issues that belong to no record (game number 0).
  virtual void finish(std::vector<Issue>& /*issues*/) {}

  // The input bytes the summary reports.
  virtual uint64_t bytes_total() const = 0;

  // Asked after the last record: the reader wrote an assets folder the manifest names.
  virtual bool writes_assets() const { return false; }
};

}  // namespace tavrik
