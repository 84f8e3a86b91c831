/*
 * Builds archive bytes from the inside out. Data is coded into a payload (Huffman codes or LZ
 * literals) or left as it is, cbv_block puts a header and flag byte before it, and blocks joined
 * together form a member. cbv_archive then writes the header and file table and appends the
 * members in table order.
 */
#include "support/archive/cbv_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace tavrik::test {

namespace {

// Overwrites bytes that already exist, lowest byte first; at() throws if the field would run past
// the buffer.
void put_le(Bytes& b, size_t at, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(v >> (8 * i));
}

// Packs values with the highest bit first. Put(5, 3) on an empty writer gives 0xA0: the bits 101,
// then zeros that fill up the last byte.
class BitWriter {
 public:
  void put(uint32_t value, unsigned n) {
    for (unsigned i = n; i-- > 0;) {
      if (bits_ % 8 == 0) out_.push_back(0);
      if (value >> i & 1) out_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
      ++bits_;
    }
  }
  Bytes take() { return std::move(out_); }

 private:
  Bytes out_;
  size_t bits_ = 0;
};

}  // namespace

Bytes cbv_block(uint8_t flags, const Bytes& payload) {
  // The length counts the flag byte too, so the longest payload is 65,534 bytes.
  const size_t body = payload.size() + 1;
  if (body > 0xFFFF) throw std::invalid_argument("block body too long");
  Bytes b(5 + payload.size());
  b[0] = static_cast<uint8_t>(body);
  b[1] = static_cast<uint8_t>(body >> 8);
  b[2] = 0xAA;  // the high half of the header is not read
  b[3] = 0x55;
  b[4] = flags;
  std::copy(payload.begin(), payload.end(), b.begin() + 5);
  return b;
}

Bytes cbv_stored_block(const Bytes& data) { return cbv_block(0, data); }
Bytes cbv_lz_block(const Bytes& tokens) { return cbv_block(1, tokens); }

Bytes huffman_payload(const Bytes& data) {
  bool used[256] = {};
  for (uint8_t c : data) used[c] = true;
  const auto symbols = static_cast<unsigned>(std::count(std::begin(used), std::end(used), true));
  // Three symbols need bit_width(2) = 2 bits, 256 need 8. A lone symbol still gets 1 bit, because
  // length 0 marks an unused symbol in the table.
  const unsigned length = symbols <= 1 ? 1 : static_cast<unsigned>(std::bit_width(symbols - 1));
  uint32_t code[256] = {};
  BitWriter w;
  w.put(static_cast<uint32_t>(data.size()), 16);
  uint32_t next = 0;
  for (unsigned s = 0; s < 256; ++s) {
    if (!used[s]) {
      w.put(0, 4);
      continue;
    }
    // Codes count up in byte order: for "banana" a is 00, b is 01 and n is 10.
    code[s] = next++;
    w.put(length, 4);
    w.put(code[s], length);
  }
  for (uint8_t c : data) w.put(code[c], length);
  return w.take();
}

Bytes lz_literals(const Bytes& data) {
  Bytes out;
  // Each group of up to 16 literals follows its own two-byte flag word, so 20 bytes become 2 + 16
  // + 2 + 4 = 24.
  for (size_t i = 0; i < data.size(); i += 16) {
    out.push_back(0);
    out.push_back(0);
    const size_t end = std::min(data.size(), i + 16);
    out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(i), data.begin() + static_cast<ptrdiff_t>(end));
  }
  return out;
}

Bytes cbv_stored_member(const Bytes& data, size_t block) {
  Bytes out;
  // A block size of 0 would never advance. The last block may be shorter, and empty data gives no
  // blocks.
  for (size_t i = 0; i < data.size(); i += block) {
    const size_t end = std::min(data.size(), i + block);
    const Bytes b = cbv_stored_block(Bytes(data.begin() + static_cast<ptrdiff_t>(i), data.begin() + static_cast<ptrdiff_t>(end)));
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

Bytes cbv_archive(uint8_t record_size, const std::vector<CbvMemberFields>& members) {
  const size_t table = members.size() * record_size;
  Bytes b(8 + table, 0);
  put_le(b, 2, members.size(), 2);
  b[4] = record_size;
  for (size_t k = 0; k < members.size(); ++k) {
    const CbvMemberFields& m = members[k];
    const size_t rec = 8 + k * record_size;
    // A shorter name is padded by the zeros already in the table; a longer one is cut.
    std::memcpy(b.data() + rec, m.name.data(), std::min<size_t>({m.name.size(), 132, record_size}));
    const int64_t size = m.stored_size.value_or(static_cast<int64_t>(m.stored.size()));
    // The long layout's last field ends at 165 + 8 = 173, the smallest size that takes this
    // branch. Records under 136 bytes get no size fields.
    if (record_size > 172) {
      put_le(b, rec + 157, static_cast<uint64_t>(size), 8);
      if (m.unpacked_size) put_le(b, rec + 165, static_cast<uint64_t>(*m.unpacked_size), 8);
    } else if (record_size >= 136) {
      put_le(b, rec + 132, static_cast<uint64_t>(size), 4);
      if (m.unpacked_size && record_size >= 140)
        put_le(b, rec + 136, static_cast<uint64_t>(*m.unpacked_size), 4);
    }
  }
  for (const CbvMemberFields& m : members) b.insert(b.end(), m.stored.begin(), m.stored.end());
  return b;
}

}  // namespace tavrik::test
