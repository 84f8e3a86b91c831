// Byte builders for the test-side writer of 2CB files: little- and big-endian fields and
// the record frame shared by .2cbg and .2cba records.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tavrik::test::twocb {

using Bytes = std::vector<uint8_t>;

void put_u8(Bytes& out, uint8_t v);
void put_le16(Bytes& out, uint16_t v);
void put_le32(Bytes& out, uint32_t v);
void put_le64(Bytes& out, uint64_t v);
void put_be32(Bytes& out, uint32_t v);
void put_bytes(Bytes& out, std::span<const uint8_t> bytes);
void put_text(Bytes& out, std::string_view text);
// Overwrites a little-endian field of an existing buffer.
void set_le16(Bytes& out, size_t at, uint16_t v);
void set_le32(Bytes& out, size_t at, uint32_t v);
void set_le64(Bytes& out, size_t at, uint64_t v);

// A framed record: magic, L = content size - 2, 12 zero bytes, then the content (at least
// two bytes; a shorter content is padded with zeros).
Bytes frame(std::span<const uint8_t> content);

// Game-stream words as the content bytes of a frame.
Bytes words_to_bytes(std::span<const uint16_t> words);

}  // namespace tavrik::test::twocb
