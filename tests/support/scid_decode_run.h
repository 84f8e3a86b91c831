// Decoding many SCID game records the way the import does, for tests: the rows gathered
// with their game ids and the counts of the import loop (an id used up by a game whose
// moves fail, none by a record that cannot be read).
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "game/records.h"
#include "game/record_source.h"
#include "scid/process_scid_game.h"

namespace tavrik {

struct ScidDecodeRun {
  struct Counters {
    uint64_t games = 0;
    uint64_t moves = 0;
    uint64_t errors = 0;
  };
  std::vector<GameRow> game_rows;
  AnnotationRows annotation_rows;
  Counters counters;
  int64_t next_game_id = 1;
  bool is_scid4 = true;
  bool ids_exhausted = false;  // a game needed an id above 2147483647 and was not kept
  ScidDecodeScratch scratch;
  SourceRecord record;

  explicit ScidDecodeRun(int32_t game_id_offset = 0, bool scid4 = true)
      : next_game_id(int64_t{game_id_offset} + 1), is_scid4(scid4) {}
};

inline void decode_scid_into(ScidDecodeRun& run, const ScidIndexEntry& entry, const ScidNameBase& names,
                             std::span<const uint8_t> game_file) {
  SourceRecord& r = run.record;
  r.clear();
  process_scid_game(entry, names, game_file, run.is_scid4, run.scratch, r);
  run.counters.moves += r.moves;
  int32_t id = 0;
  if (takes_game_id(r.kind)) {
    if (run.next_game_id > std::numeric_limits<int32_t>::max()) {
      run.ids_exhausted = true;
      return;
    }
    id = static_cast<int32_t>(run.next_game_id++);
  }
  if (is_dropped(r.kind)) ++run.counters.errors;
  if (!is_stored(r.kind)) return;
  ++run.counters.games;
  r.row.game_id = id;
  run.game_rows.push_back(std::move(r.row));
  run.annotation_rows.append(r.annotations, id);
}

}  // namespace tavrik
