/*
 * Decodes member blocks in two independent stages that a caller chains as needed. The prefix-code
 * stage reads the code of each byte value from the bit stream, spreads the codes into a lookup
 * table and emits one symbol per lookup. The LZ stage works on whole bytes, with 16 flags at a
 * time choosing between literals and tokens.
 */
#include "archive/block_codecs.h"

#include <array>
#include <cstddef>

namespace tavrik::archive {

namespace {

// Bits most significant first; reads past the end give zeros.
class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // The next `n` (0..16) bits without consuming them.
  uint32_t peek(unsigned n) const {
    uint32_t v = 0;
    size_t byte = pos_ >> 3;
    const unsigned skip = pos_ & 7;
    // Three bytes cover any 16 bits after a skip of up to 7.
    for (int i = 0; i < 3; ++i, ++byte) v = v << 8 | (byte < bytes_.size() ? bytes_[byte] : 0u);
    // The shift stays at 1 or more, as skip is at most 7 and n at most 16. At position 6 with n =
    // 4 it is 24 - 6 - 4 = 14.
    return (v >> (24 - skip - n)) & ((1u << n) - 1);
  }
  void skip(unsigned n) { pos_ += n; }
  uint32_t take(unsigned n) {
    const uint32_t v = peek(n);
    skip(n);
    return v;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace

void decode_huffman_block(std::span<const uint8_t> payload, std::vector<uint8_t>& out,
                          HuffmanTable& huffman) {
  out.clear();
  BitReader bits(payload);
  const size_t n = bits.take(16);
  if (n == 0) return;
  std::array<uint8_t, 256> lengths{};
  std::array<uint16_t, 256> codes{};
  unsigned longest = 0;
  for (size_t s = 0; s < 256; ++s) {
    lengths[s] = static_cast<uint8_t>(bits.take(4));
    if (lengths[s] > 0) codes[s] = static_cast<uint16_t>(bits.take(lengths[s]));
    if (lengths[s] > longest) longest = lengths[s];
  }
  out.reserve(n);
  if (longest == 0) {
    out.assign(n, 0);
    return;
  }
  auto& table = huffman.entries;
  const size_t table_size = size_t{1} << longest;
  std::fill_n(table.begin(), table_size, HuffmanTable::Entry{});
  for (size_t s = 0; s < 256; ++s) {
    if (lengths[s] == 0) continue;
    // A short code owns every index that starts with it: with longest = 3, the 2-bit code 10 has
    // span 2 and fills entries 4 and 5.
    const size_t span = size_t{1} << (longest - lengths[s]);
    const size_t first = size_t{codes[s]} * span;
    std::fill_n(table.begin() + first, span,
                HuffmanTable::Entry{static_cast<uint8_t>(s), lengths[s]});
  }
  // Each pass adds one byte, so the loop ends even when the payload runs out and only zeros are
  // read.
  while (out.size() < n) {
    const HuffmanTable::Entry e = table[bits.peek(longest)];
    if (e.length == 0) break;
    out.push_back(e.symbol);
    bits.skip(e.length);
  }
  out.resize(n, 0);
}

bool expand_lz_block(std::span<const uint8_t> b, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  const size_t n = b.size();
  size_t i = 0;
  // A copy appends byte by byte from `distance` back, so it may repeat what it just wrote.
  auto copy = [&](size_t count, size_t distance) {
    if (distance > out.size() - start) return false;
    // An index rather than an iterator, because push_back may move the storage.
    size_t from = out.size() - distance;
    for (size_t k = 0; k < count; ++k) out.push_back(out[from++]);
    return true;
  };
  while (i + 1 < n) {
    // The flags are used from bit 15 down: the bytes 00 80 announce one token, then 15 literals.
    const unsigned flags = b[i] | unsigned{b[i + 1]} << 8;
    i += 2;
    for (int k = 15; k >= 0 && i < n; --k) {
      if (!(flags >> k & 1)) {
        out.push_back(b[i++]);
        continue;
      }
      const unsigned t = b[i], hi = t >> 4, lo = t & 15;
      if (hi == 0) {
        if (i + 1 >= n) return false;
        out.insert(out.end(), lo + 3, b[i + 1]);
        i += 2;
      } else if (hi == 1) {
        if (i + 2 >= n) return false;
        out.insert(out.end(), (size_t{b[i + 1]} * 16 + lo) + 19, b[i + 2]);
        i += 3;
      } else if (hi == 2) {
        if (i + 2 >= n) return false;
        if (!copy(size_t{b[i + 2]} + 16, size_t{b[i + 1]} * 16 + lo + 3)) return false;
        i += 3;
      } else {
        // Here `hi` is itself the count, 3 to 15: the bytes 35 01 (hex) copy 3 bytes from 1 * 16 +
        // 5 + 3 = 24 back.
        if (i + 1 >= n) return false;
        if (!copy(hi, size_t{b[i + 1]} * 16 + lo + 3)) return false;
        i += 2;
      }
    }
  }
  return true;
}

}  // namespace tavrik::archive
