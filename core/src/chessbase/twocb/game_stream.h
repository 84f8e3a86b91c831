// The move stream of a 2CB game record: header words saying where the game starts (the
// standard position, a set-up position or a Chess960 start), then move, null-move, branch
// and return words that encode the tree of variations. Decoded into the move list the
// game converter drives GameBuilder with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/status.h"
#include "chess/board.h"
#include "chessbase/source.h"

namespace tavrik::chessbase {

// The words of a stream: little-endian u16 from byte 24 of the record frame.
class TwoCbWords {
 public:
  TwoCbWords(const uint8_t* first, size_t count) : first_(first), count_(count) {}
  size_t size() const { return count_; }
  uint16_t operator[](size_t k) const { return static_cast<uint16_t>(first_[2 * k] | first_[2 * k + 1] << 8); }

 private:
  const uint8_t* first_;
  size_t count_;
};

// A stream may hold at most kMaxVariationDepth branch levels open at once, and as many
// variations one inside the other; one more of either fails the game.

struct SetupStart {
  chess::Board board;
  size_t next_word = 0;  // the first word after the setup block
};

// The setup block from word a: move number, side and castling flags, en-passant file + 1,
// piece words ended by 0xFFFC. Fails with "2CBG stream truncated in its header", "bad 2CBG
// setup word {:04X}" or the error of setup_to_board.
Result<SetupStart> parse_setup_words(const TwoCbWords& words, size_t a);

// Decodes the game in a framed record (as read_framed_record gives it). Errors: "2CBG
// record magic missing", the header errors, "Null move not allowed (in check)" and
// "Variation nesting too deep". Damage after the header keeps the moves before it and
// becomes the one DecodeIssue of the result. `scratch` is the calling thread's, reused from
// game to game.
Result<DecodedGame> twocb_decode_game(std::span<const uint8_t> frame, GameDecodeScratch& scratch);

}  // namespace tavrik::chessbase
