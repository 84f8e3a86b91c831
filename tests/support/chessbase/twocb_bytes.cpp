/*
 * Builds byte buffers field by field, using shifts so that the layout does not depend on the
 * host's byte order. The put functions append, the set functions overwrite in place, and the frame
 * is assembled from them.
 */
#include "support/chessbase/twocb_bytes.h"

namespace tavrik::test::twocb {

void put_u8(Bytes& out, uint8_t v) { out.push_back(v); }
void put_le16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put_le32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_le64(Bytes& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_be32(Bytes& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_bytes(Bytes& out, std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
void put_text(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
// The buffer must already cover the field: at() throws std::out_of_range instead of growing it.
void set_le16(Bytes& out, size_t at, uint16_t v) {
  out.at(at) = static_cast<uint8_t>(v);
  out.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
void set_le32(Bytes& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
void set_le64(Bytes& out, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// Five content bytes give a length field of 3 and 29 bytes in all; empty content counts as two
// zero bytes, giving length 0 and 26 bytes.
Bytes frame(std::span<const uint8_t> content) {
  Bytes out;
  put_le64(out, 0x1122334455667788ULL);
  const size_t size = content.size() < 2 ? 2 : content.size();
  put_le32(out, static_cast<uint32_t>(size - 2));
  // Magic and length take 12 bytes, so this adds the 12 zeros before the content.
  out.resize(24, 0);
  put_bytes(out, content);
  out.resize(24 + size, 0);
  return out;
}

Bytes words_to_bytes(std::span<const uint16_t> words) {
  Bytes out;
  out.reserve(words.size() * 2);
  for (uint16_t w : words) put_le16(out, w);
  return out;
}

}  // namespace tavrik::test::twocb
