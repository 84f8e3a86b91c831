/*
 * Turns one move-file record into a start position and a list of moves. decode_cbg_game checks the
 * head, bounds the record, reads the setup block if flagged, and has decode_cbg_moves run the
 * decoder that the mode calls for. The plies are then numbered for the annotations and the
 * variations put in order. Unusable records come back as an error status, while problems met
 * inside the moves travel along as issues.
 */
#include "chessbase/classic/cbg_game.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "chessbase/classic/one_byte_moves.h"
#include "chessbase/classic/order_variations.h"
#include "chessbase/classic/setup_block.h"
#include "chessbase/classic/two_byte_moves.h"
#include "base/byte_reader.h"

namespace tavrik::chessbase {

namespace {

constexpr uint8_t kTextFlag = 0x80;
constexpr uint8_t kSetupFlag = 0x40;
constexpr uint64_t kHeadSize = 4;

// Two hex digits and the closing NUL fill the buffer exactly. Flags 0x4d are reported as mode 13.
std::string mode_error(uint8_t flags) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", flags);
  return "Unsupported encoding mode: " + std::to_string(flags & 63) + " (flags=0x" + hex + ")";
}

}  // namespace

Result<CbgMoves> decode_cbg_moves(std::span<const uint8_t> game, size_t move_start,
                                  const EncodingMode& mode, const chess::Board& start) {
  // Clamping turns a start beyond the record into an empty span, where subspan alone would be
  // undefined.
  const std::span<const uint8_t> bytes = game.subspan(std::min(move_start, game.size()));
  CbgMoves out;
  Result<std::vector<DecodedMove>> items =
      mode.one_byte ? decode_one_byte_moves(bytes, mode, start, out.issues)
                    : decode_two_byte_moves(bytes, mode, start, out.issues);
  if (!items) return items.status();
  out.items = std::move(items).value();
  return out;
}

Result<DecodedGame> decode_cbg_game(std::span<const uint8_t> cbg, uint64_t offset, uint64_t limit) {
  if (offset > cbg.size() || cbg.size() - offset < kHeadSize)
    return Status::input_error("CBG offset out of bounds");
  const uint8_t* head = cbg.data() + offset;
  const uint8_t flags = head[0];
  if (flags & kTextFlag) return Status::input_error("Guiding text entry (not a game)");
  const int mode_number = flags & 63;
  if (mode_number >= kEncodingModeCount) return Status::input_error(mode_error(flags));
  const EncodingMode& mode = kEncodingModes[mode_number];

  // Offsets come from outside: an end before the start (the next record placed before this
  // one) would wrap, so such a record is refused as empty.
  const uint64_t end =
      std::min({offset + bytes::be24(head + 1), limit, static_cast<uint64_t>(cbg.size())});
  if (end < offset) return Status::input_error("CBG record ends before its start");
  const std::span<const uint8_t> game = cbg.subspan(offset, end - offset);

  DecodedGame decoded;
  Result<CbgMoves> moves = Status::internal_error("not decoded");
  // The block begins right after the 4-byte head; the clamp covers a record whose stored length is
  // below 4.
  if (flags & kSetupFlag) {
    const std::span<const uint8_t> block = game.subspan(std::min<size_t>(kHeadSize, game.size()));
    Result<chess::Board> board = read_setup_bytes(block);
    if (!board) return Status::input_error("Setup position error: " + board.status().message());
    decoded.start = std::move(board).value();
    if (mode_number == 10 || mode_number == 11) {
      moves = decode_cbg_moves(game, 40, mode, decoded.start);
      // For modes 10 and 11 the moves may start at 40 or at 36. The second start wins only if it
      // decodes with no issues; otherwise the first result stands, be it an error or a list with
      // issues.
      if (!moves || !moves->issues.empty()) {
        Result<CbgMoves> retry = decode_cbg_moves(game, 36, mode, decoded.start);
        if (retry && retry->issues.empty()) moves = std::move(retry);
      }
    } else {
      moves = decode_cbg_moves(game, 32, mode, decoded.start);
    }
  } else {
    moves = decode_cbg_moves(game, kHeadSize, mode, decoded.start);
  }
  if (!moves) return moves.status();

  std::vector<DecodedMove>& items = moves->items;
  AnnotationKey key = 0;
  // Keys follow stream order from 1, so they must be set before order_variations rearranges the
  // items. Items that are not plies use up no number.
  for (DecodedMove& m : items) {
    if (m.is_ply()) m.annotation_key = ++key;
  }
  decoded.moves = order_variations(std::move(items));
  decoded.issues = std::move(moves->issues);
  return decoded;
}

}  // namespace tavrik::chessbase
