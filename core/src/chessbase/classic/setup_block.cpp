/*
 * Unpacks the piece map square by square into a list of placed pieces and hands it, with the
 * fields of the leading bytes, to setup_to_board, whose result is returned as it is.
 */
#include "chessbase/classic/setup_block.h"

#include <array>
#include <string>

#include "chessbase/setup_position.h"

namespace tavrik::chessbase {

namespace {

// Reads the piece map most significant bit first; bits past its end read as 0.
class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> map) : map_(map) {}
  unsigned bit() {
    const size_t byte = pos_ >> 3;
    const unsigned v = byte < map_.size() ? (map_[byte] >> (7 - (pos_ & 7))) & 1u : 0u;
    ++pos_;
    return v;
  }
  unsigned bits(int n) {
    unsigned v = 0;
    for (int k = 0; k < n; ++k) v = v << 1 | bit();
    return v;
  }

 private:
  std::span<const uint8_t> map_;
  size_t pos_ = 0;
};

}  // namespace

Result<chess::Board> read_setup_bytes(std::span<const uint8_t> block) {
  if (block.size() < kSetupBlockSize) return Status::input_error("Setup position too short");
  static constexpr char kLetters[] = "?KQNBRP?";
  // The map is the 24 bytes after the first four. One bit for each of 64 squares and four more for
  // each of 32 pieces fill its 192 bits exactly.
  BitReader map(block.subspan(4, kSetupBlockSize - 4));
  std::array<PlacedPiece, 64> pieces;
  size_t count = 0;
  for (uint8_t sqi = 0; sqi < 64; ++sqi) {
    // A clear bit is an empty square. A set bit is followed by a colour bit and a three-bit code,
    // so 1 1 010 is a black queen.
    if (!map.bit()) continue;
    const bool black = map.bit() != 0;
    const unsigned code = map.bits(3);
    if (code == 0 || code == 7)
      return Status::input_error("Invalid piece in setup: " + std::to_string(code));
    const char upper = kLetters[code];
    pieces[count++] = PlacedPiece{sqi, black ? static_cast<char>(upper - 'A' + 'a') : upper};
  }
  // The low four bits hold the file plus one, 0 meaning none: 5 becomes file 4.
  const uint8_t ep = block[1] & 15;
  return setup_to_board(std::span<const PlacedPiece>(pieces.data(), count), (block[1] & 0x10) != 0,
                        block[2] & 15, ep == 0 ? std::nullopt : std::optional<uint8_t>(ep - 1),
                        block[3]);
}

}  // namespace tavrik::chessbase
