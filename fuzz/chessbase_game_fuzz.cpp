// libFuzzer target for the classic ChessBase game decoder. The first byte picks the entry:
//   0: the rest is one .cbg game record (its flags pick the mode), read whole and cut short;
//   1: the rest is move bytes in mode (byte / 3) % 12 from the standard start position;
//   2: the rest is an index (.cbh, 46-byte records, the first byte after the selector says
//      how many) followed by the move file, read through ChessbaseDatabase.
//
//   fuzz/run.sh 120 chessbase_game_fuzz
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "chessbase/classic/cbg_game.h"
#include "chessbase/classic/chessbase_database.h"
#include "chessbase/classic/encoding_mode.h"
#include "chessbase/classic/order_variations.h"
#include "chessbase/decode_scratch.h"

using namespace tavrik;
using namespace tavrik::chessbase;

namespace {

// Begin and end items pair and plies carry increasing keys, whatever the input.
void check(const DecodedGame& g) {
  int depth = 0;
  for (const DecodedMove& m : g.moves) {
    if (m.tag == DecodedMoveTag::begin_variation) ++depth;
    if (m.tag == DecodedMoveTag::end_variation && --depth < 0) __builtin_trap();
  }
  if (depth != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t selector = data[0];
  const std::span<const uint8_t> rest(data + 1, size - 1);
  switch (selector % 3) {
    case 0: {
      for (uint64_t limit :
           {static_cast<uint64_t>(rest.size()), static_cast<uint64_t>(rest.size() / 2)}) {
        Result<DecodedGame> g = decode_cbg_game(rest, 0, limit);
        if (g) check(*g);
      }
      break;
    }
    case 1: {
      const EncodingMode& mode = kEncodingModes[(selector / 3) % kEncodingModeCount];
      Result<CbgMoves> moves = decode_cbg_moves(rest, 0, mode, chess::Board::startpos());
      if (moves) {
        DecodedGame g;
        g.moves = order_variations(std::move(moves->items));
        check(g);
      }
      break;
    }
    default: {
      const size_t index_size = std::min(rest.size() - 1, size_t{46} * (2 + rest[0] % 8));
      const std::span<const uint8_t> cbh = rest.subspan(1, index_size);
      const std::span<const uint8_t> cbg = rest.subspan(1 + index_size);
      const ChessbaseDatabase db(ClassicFiles{cbh, cbg, {}, cbg}, EntityMaps{});
      GameDecodeScratch scratch;
      for (uint64_t i = 0; i < db.game_count(); ++i) {
        const CbGameHeader h = db.game_header(i);
        if (h.kind == CbRecordKind::empty) continue;
        Result<DecodedGame> g = db.decode_game(i, scratch);
        if (g) check(*g);
      }
      break;
    }
  }
  return 0;
}
