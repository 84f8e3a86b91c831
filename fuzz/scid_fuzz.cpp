// libFuzzer target for the SCID readers: the game-record decoder (both versions) and the
// index and name-base readers. The first byte picks the reader, the rest is the file.
//
//   fuzz/run.sh [seconds] [targets...]
#include <cstddef>
#include <cstdint>
#include <span>

#include "scid/process_scid_game.h"
#include "scid/scid4_index.h"
#include "scid/scid4_name_base.h"
#include "scid/scid5_index.h"
#include "scid/scid5_name_base.h"

using namespace tavrik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0] % 6;
  const std::span<const uint8_t> file(data + 1, size - 1);
  switch (mode) {
    case 0:
    case 1: {
      // One record over the whole file, then the same bytes cut by an index entry that
      // starts inside them.
      ScidNameBase names;
      names.players = {"a", "b"};
      ScidDecodeScratch scratch;
      SourceRecord record;
      ScidIndexEntry entry;
      entry.game_length = static_cast<uint32_t>(file.size());
      entry.white = 1;
      entry.black = 7;
      entry.eco = 13101;
      entry.result = 3;
      entry.date = 1990 * 512;
      entry.event_date = 0xFFF;
      process_scid_game(entry, names, file, mode == 0, scratch, record);
      if (file.size() > 2) {
        entry.game_offset = file[0];
        entry.game_length = file[1];
        record.clear();
        process_scid_game(entry, names, file, mode == 0, scratch, record);
      }
      break;
    }
    case 2: {
      const Result<ScidNameBase> r = read_sn4(file, "fuzz.sn4");
      (void)r;
      break;
    }
    case 3: {
      const ScidNameBase n = read_sn5(file);
      (void)n;
      break;
    }
    case 4: {
      const auto entries = read_si4(file);
      (void)entries;
      break;
    }
    default: {
      const auto entries = read_si5(file);
      (void)entries;
      break;
    }
  }
  return 0;
}
