// The two codecs of .cbv member blocks: a canonical-free prefix code (stage 1) and an LZ
// scheme of literals, runs and back copies (stage 2).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tavrik::archive {

// The decoding table of stage 1 (64 KiB), kept by the owner of a stream of blocks so that
// each block needs no table of its own.
struct HuffmanTable {
  struct Entry {
    uint8_t symbol = 0;
    uint8_t length = 0;  // 0: no code covers this bit pattern
  };
  std::array<Entry, 1 << 15> entries;  // indexed by the next `longest` bits
};

// Stage 1. Replaces `out` with the decoded bytes. The stream is read most significant bit
// first, bits past the payload's end reading as 0: a big-endian u16 output size N, then per
// symbol 0..255 a 4-bit code length and that many code bits. Decoding stops at a bit
// pattern no code covers, the rest of the N bytes being zeros. Never fails. `table` is
// scratch: its contents on entry do not matter.
void decode_huffman_block(std::span<const uint8_t> payload, std::vector<uint8_t>& out,
                          HuffmanTable& table);

// Stage 2. Appends the block's output to `out`; copies reach back only into the output of
// this call. False when the block is damaged (a token's operands past the input's end, or
// a copy distance longer than the output so far); `out` then holds a partial output.
[[nodiscard]] bool expand_lz_block(std::span<const uint8_t> in, std::vector<uint8_t>& out);

}  // namespace tavrik::archive
